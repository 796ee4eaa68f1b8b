#!/usr/bin/env bash
# Checks that every include under src/ points down the layers (or stays in
# its own): a file may include its own layer and those below, never one above.
# Within the shell:
# - the files at its top (the run, its services, main) compose the folders
#   beneath them: no file in a folder includes them;
# - the folders stand on floors: a folder includes its own files and those of
#   folders on lower floors, never a floor-mate's or a higher folder's;
# - X11 and Wayland are reached through the window system's face
#   (window/WindowSystem.h): besides their own folders, only the file that
#   picks their forms (window/WindowSystem.cpp) includes window/x11/ or
#   window/wayland/.
# An include written relative to the file's folder, or in angle brackets, is
# checked by the file it names under src/.
# Prints each include that breaks a rule and fails if there is any.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}

# The layer of a path under src/ (the layers bottom up, numbered as in the
# layout table of docs/layout.md), in $layer; "unknown" for none.
layer_of() {
  case "$1" in
    util/*) layer=1 ;;
    services/*) layer=2 ;;
    persistence/* | audio/*) layer=3 ;;
    engine/core/* | engine/renderer/*) layer=4 ;;
    game/*) layer=5 ;;
    shell/*) layer=6 ;;
    *) layer=unknown ;;
  esac
}

# The floor of a folder of the shell (its name under shell/), bottom up as
# in the table of the shell's floors in docs/layout.md, in $floor; "unknown" for none.
shell_floor_of() {
  case "$1" in
    files | signals | view) floor=1 ;;
    gameservice | headless | movie) floor=2 ;;
    app) floor=3 ;;
    cloud | script) floor=4 ;;
    alerts | window) floor=5 ;;
    *) floor=unknown ;;
  esac
}

# The file's folder of the shell in $folder, empty for the shell's top (and
# for a file outside the shell).
shell_folder_of() {
  folder=
  if [[ $1 =~ ^shell/([^/]+)/ ]]; then
    folder=${BASH_REMATCH[1]}
  fi
}

# The window system's picking file, the one file outside x11/ and wayland/
# that includes them.
picking=shell/window/WindowSystem.cpp

# Why the shell's file $1 may not include the shell's file $2, in $why;
# empty when it may.
check_shell_include() {
  local rel=$1 target=$2 from to
  why=
  if [[ $target =~ ^shell/window/(x11|wayland)/ ]]; then
    if [[ $rel != "${BASH_REMATCH[0]}"* && $rel != "$picking" ]]; then
      why="$rel includes $target: ${BASH_REMATCH[1]} is reached through shell/window/WindowSystem.h, and only $picking includes its forms"
    fi
    return
  fi
  shell_folder_of "$rel"
  from=$folder
  shell_folder_of "$target"
  to=$folder
  if [[ -z $from || $from == "$to" ]]; then
    return
  fi
  if [[ -z $to ]]; then
    why="$rel includes $target, the shell's top, which composes its folders"
    return
  fi
  shell_floor_of "$from"
  from=$floor
  shell_floor_of "$to"
  to=$floor
  if [[ $from == unknown || $to == unknown ]]; then
    return
  elif ((to > from)); then
    why="$rel includes $target, a folder on a higher floor of the shell"
  elif ((to == from)); then
    why="$rel includes $target, a folder on its own floor of the shell (floor-mates include nothing of each other)"
  fi
}

status=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  layer_of "$rel"
  from=$layer
  if [[ $from == unknown ]]; then
    echo "$rel: the folder belongs to no layer"
    status=1
    continue
  fi
  shell_folder_of "$rel"
  if [[ -n $folder ]]; then
    shell_floor_of "$folder"
    if [[ $floor == unknown ]]; then
      echo "$rel: the shell's folder $folder stands on no floor"
      status=1
    fi
  fi
  dir=${file%/*}
  while IFS= read -r include; do
    target=${include:1}
    if [[ $include == '<'* ]]; then
      # In brackets, only what names a file under src/ is the project's.
      [[ -e $src/$target ]] || continue
    elif [[ -e $dir/$target ]]; then
      # Written relative to the file's own folder.
      target=$(realpath -m --relative-to="$src" "$dir/$target")
    fi
    layer_of "$target"
    to=$layer
    if [[ $to == unknown ]]; then
      echo "$rel includes $target, which belongs to no layer"
      status=1
    elif ((to > from)); then
      echo "$rel includes $target, a higher layer"
      status=1
    elif [[ $from == 6 && $to == 6 ]]; then
      check_shell_include "$rel" "$target"
      if [[ -n $why ]]; then
        echo "$why"
        status=1
      fi
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\(["<][^">]*\)[">].*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)
exit $status
