#!/usr/bin/env bash
# Installs the Debian packages that are missing: with "game", what building
# and playing the game needs (the run command's); with "package", those and
# what making its Debian package takes (a packager's); with "tests" (the
# default), all of those and all that the tests, benchmarks, fuzz and
# sanitizer builds and the packaging checks use (the test command's). Quick
# when all is there: apt-get update runs only when something is missing.
# With --list it installs nothing and prints the set's packages, one a line.
set -euo pipefail

list=false
if [[ ${1:-} == --list ]]; then
  list=true
  shift
fi
set_name=${1:-tests}
if [[ $set_name != game && $set_name != package && $set_name != tests ]]; then
  echo "usage: $0 [--list] [game|package|tests]" >&2
  exit 2
fi

# The compiler, CMake, the game's libraries, what the sample-game builder and
# the manual page's build use, and the drivers the game loads at run time:
# Mesa's EGL and GL (headless runs, and SDL's desktop GL in a window).
game_packages=(
  build-essential cmake g++ pkg-config gzip
  libboost-dev libboost-iostreams-dev zlib1g-dev
  libbox2d-dev libfreetype-dev libsqlite3-dev
  libopenal-dev libsndfile1-dev libsdl2-dev libx11-dev libx11-xcb-dev libwayland-dev
  libgles-dev libegl-dev libgles1 libegl1 libgl1 libglx-mesa0 libgl1-mesa-dri libegl-mesa0
  libpng-dev ttf-bitstream-vera nlohmann-json3-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libseccomp-dev
)
# What `cpack -G DEB` runs: file, to tell the programs it strips and
# inspects, and dpkg-shlibdeps, to name the packages of the libraries they
# link.
package_packages=(
  file dpkg-dev
)
# GoogleTest and Google Benchmark; X's test and resource extensions (the
# window tests drive and inspect the server); the displays, compositors,
# window managers, lockers and overlays the window tests run the game under;
# the release's own clang and its sanitizer runtime (libclang-rt-dev: clang
# 14's on Debian 12, 19's on Debian 13); the sqlite3 and ffmpeg programs the tests
# write files with; the desktop's validators, lintian, hardening-check
# (devscripts) and dwz (which a distribution's build runs on the programs)
# for the packaging tests, and the plugin that draws a Wayland window's title
# bar (which the package recommends); the PipeWire sound server, its
# session manager and its PulseAudio server, which the sound tests end
# mid-game; ccache for the suite's rebuilds; mmdebstrap, with which
# tools/check-release.sh (CI) makes a root of the other supported release.
test_packages=(
  ccache sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev libxres-dev libxtst-dev
  xvfb xfonts-base x11-xkb-utils xkb-data
  openbox fvwm twm fluxbox awesome xfwm4 xfconf dbus-daemon
  cage weston xwayland xserver-xephyr tigervnc-standalone-server
  i3lock picom xterm mangohud libgamemodeauto0 ffmpeg
  clang libclang-rt-dev llvm
  desktop-file-utils appstream lintian devscripts dwz libdecor-0-plugin-1-cairo
  pipewire pipewire-pulse wireplumber
  mmdebstrap
)

packages=("${game_packages[@]}")
if [[ $set_name != game ]]; then packages+=("${package_packages[@]}"); fi
if [[ $set_name == tests ]]; then packages+=("${test_packages[@]}"); fi
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
