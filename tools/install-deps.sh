#!/usr/bin/env bash
# Installs every Debian package the project needs. Quick when all is there:
# apt-get update runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake g++ ccache pkg-config gzip sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libboost-iostreams-dev zlib1g-dev
  libbox2d-dev libfreetype-dev libsqlite3-dev
  libopenal-dev libsndfile1-dev libsdl2-dev libx11-dev libx11-xcb-dev libxres-dev libwayland-dev
  libgles-dev libegl-dev libgles1 libegl1 libgl1 libgl1-mesa-dri libegl-mesa0
  libpng-dev ttf-bitstream-vera nlohmann-json3-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libseccomp-dev
  xvfb xfonts-base x11-xkb-utils xkb-data openbox libxtst-dev clang libclang-rt-14-dev llvm
  fvwm twm fluxbox cage xwayland mangohud libgamemodeauto0 ffmpeg
  xserver-xephyr tigervnc-standalone-server
  desktop-file-utils appstream lintian dpkg-dev file
  i3lock awesome xfwm4 xfconf dbus-daemon xterm picom
)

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
