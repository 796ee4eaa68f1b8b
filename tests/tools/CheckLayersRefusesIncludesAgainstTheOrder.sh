#!/usr/bin/env bash
# tools/check-layers.sh on a small tree of its own: the includes that keep
# the order pass, and each include that breaks it (an upward one between
# the shell's folders, one between floor-mates, X11's or Wayland's folder
# reached from outside the window system's picking file, however written)
# fails, named with its reason.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes the file (under the tree $1) with one include line per argument.
write() {
  local tree=$1 file=$2
  shift 2
  mkdir -p "$(dirname "$tree/$file")"
  printf '#include %s\n' "$@" >>"$tree/$file"
}

# What keeps the order.
base=$work/base
write "$base" util/Log.h '<string>'
write "$base" game/level/GameSetup.h '"util/Log.h"'
write "$base" shell/signals/QuitSignal.h '"game/level/GameSetup.h"'
write "$base" shell/view/GLView.h '<vector>'
write "$base" shell/movie/MovieChild.h '"shell/signals/QuitSignal.h"' '"shell/view/GLView.h"'
write "$base" shell/app/AppDelegate.h '"shell/movie/MovieChild.h"' '"shell/signals/QuitSignal.h"'
write "$base" shell/window/WindowSystem.h '"shell/view/GLView.h"'
write "$base" shell/window/x11/X11WindowShow.h '"shell/window/WindowSystem.h"'
write "$base" shell/window/x11/X11WindowWatch.cpp '"shell/window/x11/X11WindowShow.h"' '"shell/signals/QuitSignal.h"'
write "$base" shell/window/wayland/WaylandDisplayWatch.h '<SDL.h>'
write "$base" shell/window/WindowSystem.cpp '"shell/window/WindowSystem.h"' '"shell/window/x11/X11WindowShow.h"' \
  '"shell/window/wayland/WaylandDisplayWatch.h"'
write "$base" shell/window/GameWindow.cpp '"shell/window/WindowSystem.h"' '"shell/app/AppDelegate.h"' '"GameWindow.h"'
write "$base" shell/window/GameWindow.h '<memory>'
write "$base" shell/Shell.h '"shell/app/AppDelegate.h"'
write "$base" shell/Shell.cpp '"shell/Shell.h"' '"shell/window/GameWindow.h"'

failures=0
if ! out=$(bash "$root/tools/check-layers.sh" "$base" 2>&1); then
  echo "FAIL: a tree that keeps the order is refused:"
  echo "$out"
  failures=1
fi

# Each case: the file, the include added to it, and what the check says.
cases=(
  'shell/movie/MovieChild.h|"shell/app/AppDelegate.h"|shell/movie/MovieChild.h includes shell/app/AppDelegate.h, a folder on a higher floor of the shell'
  'shell/view/GLView.h|"shell/signals/QuitSignal.h"|shell/view/GLView.h includes shell/signals/QuitSignal.h, a folder on its own floor of the shell'
  'shell/window/GameWindow.cpp|"shell/window/x11/X11WindowShow.h"|shell/window/GameWindow.cpp includes shell/window/x11/X11WindowShow.h: x11 is reached through'
  'shell/window/GameWindow.cpp|"x11/X11WindowShow.h"|shell/window/GameWindow.cpp includes shell/window/x11/X11WindowShow.h: x11 is reached through'
  'shell/window/GameWindow.cpp|<shell/window/x11/X11WindowShow.h>|shell/window/GameWindow.cpp includes shell/window/x11/X11WindowShow.h: x11 is reached through'
  'shell/Shell.cpp|"shell/window/wayland/WaylandDisplayWatch.h"|shell/Shell.cpp includes shell/window/wayland/WaylandDisplayWatch.h: wayland is reached through'
  'shell/window/x11/X11WindowWatch.cpp|"shell/window/wayland/WaylandDisplayWatch.h"|shell/window/x11/X11WindowWatch.cpp includes shell/window/wayland/WaylandDisplayWatch.h: wayland is reached through'
  'shell/app/AppDelegate.h|"shell/Shell.h"|shell/app/AppDelegate.h includes shell/Shell.h, the shell'"'"'s top'
  'shell/newfolder/Thing.cpp|"shell/signals/QuitSignal.h"|shell/newfolder/Thing.cpp: the shell'"'"'s folder newfolder stands on no floor'
  'game/level/GameSetup.h|"shell/Shell.h"|game/level/GameSetup.h includes shell/Shell.h, a higher layer'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$entry"
  tree=$work/case
  rm -rf "$tree"
  cp -r "$base" "$tree"
  write "$tree" "$file" "$include"
  if out=$(bash "$root/tools/check-layers.sh" "$tree" 2>&1); then
    echo "FAIL: $file including $include passes"
    failures=1
  elif [[ $out != *"$expected"* ]]; then
    echo "FAIL: $file including $include is refused without saying: $expected"
    echo "$out"
    failures=1
  fi
done
exit $failures
