#!/usr/bin/env bash
# Checks the game on another Debian release than this machine's, in a fresh
# minimal root of it (mmdebstrap, chroot): the README's run command (which
# installs the game's packages, builds and plays headless), then the test
# command's first step (the whole suite as built by g++; RUX_SANITIZERS=0).
#   check-release.sh [--keep] [--run-only | --no-suite] [RELEASE]
# RELEASE is a Debian suite name (bookworm, trixie, testing, ...); the
# default is the supported release this machine is not: trixie on Debian 12,
# bookworm on Debian 13. --run-only stops after the run command (for
# testing, where the suite is not promised); --no-suite builds what the
# test command builds (its packages, everything, warnings as errors) but
# runs no test; --keep leaves the root in place and says where. Needs root
# (chroot and mounts); installs mmdebstrap when it is missing. Each part's
# time is printed as it ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

keep=false
run_only=false
no_suite=false
while [[ ${1:-} == --* ]]; do
  case $1 in
    --keep) keep=true ;;
    --run-only) run_only=true ;;
    --no-suite) no_suite=true ;;
    *) echo "usage: $0 [--keep] [--run-only | --no-suite] [RELEASE]" >&2; exit 2 ;;
  esac
  shift
done
if [[ $(id -u) -ne 0 ]]; then
  echo "check-release.sh makes a root with mmdebstrap and enters it with chroot: run it as root." >&2
  exit 2
fi
here=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
release=${1:-}
if [[ -z $release ]]; then
  if [[ $here == trixie ]]; then release=bookworm; else release=trixie; fi
fi

if ! command -v mmdebstrap >/dev/null; then
  env DEBIAN_FRONTEND=noninteractive apt-get update -q
  env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends mmdebstrap
fi

started=$SECONDS
part_started=$SECONDS
part() {
  echo "check-release: $1 took $((SECONDS - part_started)) s"
  part_started=$SECONDS
}

work=$(mktemp -d "${TMPDIR:-/tmp}/rux-release.XXXXXX")
chroot_dir=$work/root
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  if $keep; then
    echo "check-release: the $release root is kept in $chroot_dir"
  else
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT

# testing's Release file may be older than its Valid-Until on a mirror that
# lags; the other suites are checked as usual.
options=()
if [[ $release == testing || $release == sid || $release == unstable ]]; then
  options+=(--aptopt='Acquire::Check-Valid-Until "false"')
fi
echo "check-release: making a minimal Debian $release root in $chroot_dir"
mmdebstrap --quiet --variant=apt "${options[@]}" "$release" "$chroot_dir"
part "making the root"

bind() {
  mkdir -p "$chroot_dir$2"
  mount "${@:3}" "$1" "$chroot_dir$2"
  mounted+=("$chroot_dir$2")
}
# The root is a mount of its own, as / is on any installed system: unshare's
# private propagation (the movie sandbox's tests) needs one.
mount --bind "$chroot_dir" "$chroot_dir"
mounted+=("$chroot_dir")
bind /proc /proc --bind
bind /sys /sys --bind
bind /dev /dev --bind
bind /dev/pts /dev/pts --bind
bind tmpfs /dev/shm -t tmpfs -o mode=1777,nosuid,nodev

# The tree as it stands, tracked and new files alike, without what is built.
mkdir -p "$chroot_dir/src/rux"
git -C "$root" ls-files -z --cached --others --exclude-standard |
  (cd "$root" && xargs -0 tar --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$chroot_dir/src/rux"

# The root's own environment: nothing of this machine's session, no display.
in_root() {
  chroot "$chroot_dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    RUX_JOBS="${RUX_JOBS:-$(nproc)}" "$@"
}
echo "check-release: the run command (bash tools/run.sh) on Debian $release"
in_root bash -c 'cd /src/rux && bash tools/run.sh'
part "the run command"
if $run_only; then
  echo "check-release: Debian $release passed the run command in $((SECONDS - started)) s"
  exit 0
fi
if $no_suite; then
  echo "check-release: the test command's build (bash tools/build.sh) on Debian $release"
  in_root bash -c 'cd /src/rux && bash tools/build.sh'
  part "the test command's build"
  echo "check-release: Debian $release passed the run command and built the suite in $((SECONDS - started)) s"
  exit 0
fi
echo "check-release: the test command's first step (RUX_SANITIZERS=0 bash tools/test.sh) on Debian $release"
in_root bash -c 'cd /src/rux && RUX_SANITIZERS=0 bash tools/test.sh'
part "the test command's first step"
echo "check-release: Debian $release passed the run command and the suite in $((SECONDS - started)) s"
