#!/usr/bin/env bash
# A distribution's build of the game as docs/installing.md shows it: the
# debian/ files that the page's section "A distribution's build" holds are
# written out of its text into a clean copy of the tree, the packages built
# with dpkg-buildpackage and checked by lintian, whose report must be the
# one the page quotes for the Debian release it runs on (lintian's checks
# differ between releases). It installs nothing: run it where the packages
# the page names are installed (a minimal Debian 12 or 13 root, say).
#   debian-build.sh [FOLDER]   builds in FOLDER (default: a new temporary
#                              folder), where the packages stay.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$(mktemp -d)}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
version=$(sed -n 's/^project(Rux VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
tree=$folder/rux-$version
if [[ -e $tree ]]; then
  echo "$tree is there already: give a folder without it" >&2
  exit 2
fi
mkdir "$tree"

# The tree as its last commit holds it in a git checkout; elsewhere (an
# exported tree) as it is, without its build folders.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$root" archive HEAD | tar -x -C "$tree"
else
  excluded=(--exclude=./.git)
  for made in "$root"/*/; do
    if [[ -f $made/CMakeCache.txt ]]; then excluded+=("--exclude=./$(basename "$made")"); fi
  done
  tar -C "$root" "${excluded[@]}" -cf - . | tar -x -C "$tree"
fi

# The section's files: each block that follows a line naming `debian/...`,
# and the lintian report it quotes for this release (the block after the
# line "What lintian says ... on Debian N:").
release=$(. /etc/os-release && echo "${VERSION_ID:-}")
page=$tree/docs/installing.md
section=false name='' file='' quoted=$folder/lintian-quoted.txt quotes=false
: >"$quoted"
while IFS= read -r line; do
  if [[ $line == "## "* ]]; then
    section=false
    if [[ $line == "## A distribution's build" ]]; then section=true; fi
    continue
  fi
  $section || continue
  if [[ -n $file ]]; then
    if [[ $line == '```'* ]]; then file=''; else printf '%s\n' "$line" >>"$file"; fi
  elif [[ -n $name && $line == '```'* ]]; then
    file=$name
    name=''
  elif [[ $line =~ ^\`(debian/[^\`]+)\`.*:$ ]]; then
    name=$tree/${BASH_REMATCH[1]}
    mkdir -p "$(dirname "$name")"
    : >"$name"
  elif [[ $line =~ ^What\ lintian\ says.*\ on\ Debian\ ([0-9]+):$ ]]; then
    if [[ ${BASH_REMATCH[1]} == "$release" ]]; then
      name=$quoted
      quotes=true
    fi
  fi
done <"$page"
if ! $quotes; then
  echo "docs/installing.md quotes no lintian report for this release (Debian ${release:-without a version}): it quotes one for each release the game is made for" >&2
  exit 1
fi
for made in control rules changelog copyright source/format; do
  if [[ ! -s $tree/debian/$made ]]; then
    echo "docs/installing.md shows no debian/$made" >&2
    exit 1
  fi
done
chmod +x "$tree/debian/rules"

(cd "$tree" && dpkg-buildpackage -us -uc -b)
changes=$folder/rux_$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Version)_$(dpkg --print-architecture).changes
for package in "$folder"/*.deb; do
  echo "$(basename "$package"):"
  dpkg-deb -c "$package"
done
# Its report on standard output; an error of the package's fails it.
said=$folder/lintian.txt
status=0
lintian "$changes" >"$said" || status=$?
echo "lintian $(basename "$changes") (exit status $status):"
cat "$said"
if ! diff -u "$quoted" "$said" || [[ $status != 0 ]]; then
  echo "lintian's report is not the one docs/installing.md quotes for Debian $release" >&2
  exit 1
fi
echo "The distribution's build passes as docs/installing.md shows it: $folder"
