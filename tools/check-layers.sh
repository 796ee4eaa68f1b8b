#!/usr/bin/env bash
# Checks that every include under src/ points down the layers (or stays in
# its own): a file may include its own layer and those below, never one above.
# Within the shell, the files at its top (the run, its services, main)
# compose the folders beneath them: no file in a folder includes them.
# Prints each include that points up and fails if there is any.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}

# The layers, bottom up, numbered as in the README's layout table.
layer_of() {
  case "$1" in
    util/*) echo 1 ;;
    services/*) echo 2 ;;
    persistence/* | audio/*) echo 3 ;;
    engine/core/* | engine/renderer/*) echo 4 ;;
    game/*) echo 5 ;;
    shell/*) echo 6 ;;
    *) echo unknown ;;
  esac
}

status=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  from=$(layer_of "$rel")
  if [[ $from == unknown ]]; then
    echo "$rel: the folder belongs to no layer"
    status=1
    continue
  fi
  while IFS= read -r target; do
    to=$(layer_of "$target")
    if [[ $to == unknown ]]; then
      # Includes of the file's own folder, written without a path.
      [[ -e "$(dirname "$file")/$target" ]] && continue
      echo "$rel includes $target, which belongs to no layer"
      status=1
    elif ((to > from)); then
      echo "$rel includes $target, a higher layer"
      status=1
    elif [[ $rel == shell/*/* && $target =~ ^shell/[^/]+$ ]]; then
      echo "$rel includes $target, the shell's top, which composes its folders"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)
exit $status
