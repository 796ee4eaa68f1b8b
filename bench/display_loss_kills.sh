#!/usr/bin/env bash
# Kill loops for a window run losing its display. Starts the built game
# (build/src/rux on the sample bundle build/bundle) on a virtual X server
# (Xvfb) and takes the display away: the server ended by SIGTERM or SIGKILL
# at moments through the start (0-2 s after exec, many of them at 0.38-0.55 s)
# and mid-level, or the game's window killed from an outside client (xkill,
# which calls XKillClient), with the game reached over the server's local
# socket or over TCP (DISPLAY=localhost:N), and starts over TCP whose server
# is killed (SIGKILL) at 0.8-1.6 s after exec, as SDL opens the window and
# Mesa's GLX starts on the display. For each run it records the exit status,
# the lines printed (the display-lost line and a closing line true to the
# status, or the unreachable display's refusal), what the display-lost line
# says found the loss (Xlib's I/O error, the hang-up watch, or a crash with
# the connection broken), the seconds from the loss to the end, and the
# processes of the run left afterwards (the game and its children, found by
# the session the run was started in); mid-level runs also check that the
# progress database is whole. The goal: no hang, no crash, no process left.
# Prints one row per run, then a table.
#
# Usage: bash bench/display_loss_kills.sh [BUILD_DIR] [STARTS] [MID_LEVEL] [WINDOW_KILLS] [TCP_LATE_KILLS]
# (defaults: build, 150 starts of which 60 at 0.38-0.55 s, 30 mid-level, 20
# window kills soon after the window shows, 200 TCP starts killed at
# 0.8-1.6 s). Needs Xvfb, sqlite3, and xkill and xwininfo (Debian's
# x11-utils).
set -uo pipefail

build=$(cd "${1:-build}" && pwd)
starts=${2:-150}
midLevel=${3:-30}
windowKills=${4:-20}
tcpLateKills=${5:-200}
rux=$build/src/rux
sample=$build/bundle
for tool in Xvfb sqlite3 xkill xwininfo setsid; do
  command -v "$tool" >/dev/null || { echo "needs $tool (xkill and xwininfo: Debian's x11-utils)"; exit 2; }
done
[[ -x $rux && -f $sample/Media/project.pgame ]] || { echo "build rux and the sample bundle first"; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A bundle whose every level is the first one: a window run plays it at once.
level=$work/only-w1-1
mkdir -p "$level/Media/Levels"
for entry in "$sample"/Media/*; do
  [[ $(basename "$entry") == Levels ]] || ln -s "$entry" "$level/Media/"
done
for entry in "$sample"/Media/Levels/*; do
  ln -s "$sample/Media/Levels/w1-1.plevel" "$level/Media/Levels/$(basename "$entry")"
done
echo "0 pointer down 450 160" >"$work/hold-right.txt"

now() { date +%s.%N; }

# Starts Xvfb (TCP too when $1 is tcp); sets xvfb (its pid) and number.
start_server() {
  local listen=(-nolisten tcp)
  [[ $1 == tcp ]] && listen=(-listen tcp)
  rm -f "$work/number"
  Xvfb -displayfd 9 -screen 0 1024x768x24 "${listen[@]}" 9>"$work/number" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 200); do [[ -s $work/number ]] && break; sleep 0.02; done
  number=$(head -1 "$work/number")
}

# Runs the game in a session of its own; sets game (its pid, also its session).
start_game() {
  local display=$1
  shift
  rm -rf "$work/docs" "$work/shots" "$work/out.txt"
  DISPLAY=$display setsid "$rux" --documents "$work/docs" --size 480x320 "$@" >"$work/out.txt" 2>&1 &
  game=$!
}

# Waits for the game's end, at most 60 s after the loss; sets status (-1: hung) and took.
wait_for_end() {
  local lost=$1
  while kill -0 "$game" 2>/dev/null && [[ $(echo "$(now) - $lost < 60" | bc) == 1 ]]; do
    if [[ $(ps -o stat= -p "$game" 2>/dev/null) == Z* ]]; then break; fi
    sleep 0.01
  done
  took=$(echo "$(now) - $lost" | bc)
  if kill -0 "$game" 2>/dev/null && [[ $(ps -o stat= -p "$game" 2>/dev/null) != Z* ]]; then
    status=-1
    kill -9 -- "-$game" 2>/dev/null
    wait "$game" 2>/dev/null
  else
    wait "$game"
    status=$?
  fi
}

# The processes of the run's session still there a second after its end.
left_over() {
  sleep 1
  local pids
  pids=$(ps -eo pid=,sid=,stat= | awk -v s="$game" '$2 == s && $3 !~ /^Z/ {print $1}' | tr '\n' ' ')
  if [[ -n $pids ]]; then
    kill -9 $pids 2>/dev/null
  fi
  echo "${pids:-none}"
}

# What the run printed, in a word: lost-... (the display-lost line, then the
# closing line true to status 3: the game not started, its progress files not
# opened yet, or its progress kept as of its last save), refused (status 2,
# the display unreachable, nothing made), or other.
lines_of() {
  local out=$work/out.txt closing
  closing=$(tail -n 1 "$out")
  if [[ $status == 3 ]] && grep -q '^The connection to the display .* was lost' "$out" &&
     [[ $closing == "Window run of "*" (exit status 3)"*"; progress "* ]]; then
    case $closing in
      *"; progress kept in $work/docs as of its last save before the display was lost.") echo lost-kept ;;
      *"; progress not kept: the display was lost before the game started.") echo lost-unstarted ;;
      *"; progress not kept: the display was lost before the game opened its progress files.") echo lost-unopened ;;
      *) echo lost-other ;;
    esac
  elif [[ $status == 2 ]] && grep -q '^rux: no window can be opened on the display' "$out" && [[ ! -e $work/docs ]]; then
    echo refused
  else
    echo other
  fi
}

# What the display-lost line says found the loss: xlib, watch, crash, or -.
found_by() {
  case $(grep -m 1 '^The connection to the display .* was lost' "$work/out.txt") in
    *"Found by Xlib's I/O error"*) echo xlib ;;
    *"Found by the hang-up watch"*) echo watch ;;
    *"Found by a crash"*) echo crash ;;
    *) echo - ;;
  esac
}

rows=$work/rows.txt
: >"$rows"

# One run: kind, transport, how the display goes, and a moment.
record() {
  local kind=$1 transport=$2 how=$3 moment=$4 lines left database found
  lines=$(lines_of)
  found=$(found_by)
  left=$(left_over)
  database=-
  if [[ -f $work/docs/persistent-data.db ]]; then
    database=$(sqlite3 "$work/docs/persistent-data.db" 'PRAGMA integrity_check;' 2>&1 | head -1)
    # The first level's results, once it was finished, are there whole.
    if [[ $kind == mid && $database == ok ]] &&
       [[ -n $(sqlite3 "$work/docs/persistent-data.db" \
         "SELECT value FROM persistent_dictionary WHERE key = 'tobo-stats/1101/finished';" 2>&1) ]]; then
      database=ok,finished
    fi
  fi
  printf '%-7s %-5s %-12s %-8s status=%-3s lines=%-15s took=%.2fs left=%s db=%s found=%s\n' \
    "$kind" "$transport" "$how" "$moment" "$status" "$lines" "$took" "$left" "$database" "$found" | tee -a "$rows"
  if [[ $lines == other || $status == -1 || $left != none ]]; then
    sed 's/^/    | /' "$work/out.txt" | tail -n 5
  fi
}

# Ends the server or kills the window's client.
take_display() {
  local how=$1
  case $how in
    server-TERM) kill -TERM "$xvfb" ;;
    server-KILL) kill -KILL "$xvfb" ;;
    window-kill)
      local id
      id=$(xwininfo -display ":$number" -name Rux 2>/dev/null | awk '/Window id:/ {print $4}')
      [[ -n $id ]] && xkill -display ":$number" -id "$id" >/dev/null 2>&1
      ;;
  esac
}

display_name() { if [[ $1 == tcp ]]; then echo "localhost:$number"; else echo ":$number"; fi; }

# Starts: the server ended 0-2 s after exec.
for ((i = 0; i < starts; i++)); do
  transport=$([[ $((i % 2)) == 0 ]] && echo unix || echo tcp)
  how=$([[ $((i / 2 % 2)) == 0 ]] && echo server-TERM || echo server-KILL)
  if ((i < 60)); then ms=$((380 + RANDOM % 171)); else ms=$((RANDOM % 2001)); fi
  start_server "$transport"
  before=$(now)
  start_game "$(display_name "$transport")" --frames 600
  sleep "$(echo "scale=3; ($ms / 1000) - ($(now) - $before)" | bc | sed 's/^-.*/0/')"
  lost=$(now)
  take_display "$how"
  wait_for_end "$lost"
  wait "$xvfb" 2>/dev/null
  record start "$transport" "$how" "${ms}ms"
done

# Mid-level: the level played holding right, the display lost once a frame
# was drawn; some at the level's end, as its results are saved (frame 991).
for ((i = 0; i < midLevel; i++)); do
  transport=$([[ $((i % 2)) == 0 ]] && echo unix || echo tcp)
  case $((i / 2 % 3)) in 0) how=server-TERM ;; 1) how=server-KILL ;; 2) how=window-kill ;; esac
  if ((i % 5 == 4)); then frame=$((986 + RANDOM % 8)); else frame=$((60 + RANDOM % 900)); fi
  start_server "$transport"
  start_game "$(display_name "$transport")" --bundle "$level" --seed 1 --script "$work/hold-right.txt" \
    --screenshot "$work/shots@$frame"
  shot=$(printf '%s/shots/frame-%06d.png' "$work" "$frame")
  for _ in $(seq 12000); do [[ -e $shot ]] || ! kill -0 "$game" 2>/dev/null && break; sleep 0.005; done
  lost=$(now)
  take_display "$how"
  wait_for_end "$lost"
  kill -TERM "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  record mid "$transport" "$how" "f$frame"
done

# The window killed from outside soon after it shows.
for ((i = 0; i < windowKills; i++)); do
  transport=$([[ $((i % 2)) == 0 ]] && echo unix || echo tcp)
  ms=$((RANDOM % 1000))
  start_server "$transport"
  start_game "$(display_name "$transport")" --frames 600
  for _ in $(seq 3000); do
    xwininfo -display ":$number" -name Rux >/dev/null 2>&1 || ! kill -0 "$game" 2>/dev/null && break
    sleep 0.01
  done
  sleep "$(echo "scale=3; $ms / 1000" | bc)"
  lost=$(now)
  take_display window-kill
  wait_for_end "$lost"
  kill -TERM "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  record window "$transport" window-kill "+${ms}ms"
done

# Late starts over TCP: the server killed 0.8-1.6 s after exec.
for ((i = 0; i < tcpLateKills; i++)); do
  ms=$((800 + RANDOM % 801))
  start_server tcp
  before=$(now)
  start_game "$(display_name tcp)" --frames 600
  sleep "$(echo "scale=3; ($ms / 1000) - ($(now) - $before)" | bc | sed 's/^-.*/0/')"
  lost=$(now)
  take_display server-KILL
  wait_for_end "$lost"
  wait "$xvfb" 2>/dev/null
  record late tcp server-KILL "${ms}ms"
done

echo
echo "runs by kind, transport and loss: exit statuses, lines, what found the loss, slowest end, processes left, damaged databases"
awk '{
  key = $1 " " $2 " " $3
  runs[key]++
  split($5, s, "="); statuses[key, s[2]]++; seen[key] = seen[key] (index(seen[key], "|" s[2] "|") ? "" : "|" s[2] "|")
  split($6, l, "="); lines[key, l[2]]++; kinds[key] = kinds[key] (index(kinds[key], "|" l[2] "|") ? "" : "|" l[2] "|")
  split($7, t, "="); sub(/s$/, "", t[2]); if (t[2] + 0 > slowest[key]) slowest[key] = t[2] + 0
  if ($8 != "left=none") left[key]++
  if ($9 != "db=-" && $9 !~ /^db=ok/) damaged[key]++
  if (s[2] == "-1") hung[key]++
  if (s[2] + 0 >= 128) crashed[key]++
  split($10, f, "="); found[key, f[2]]++; finders[key] = finders[key] (index(finders[key], "|" f[2] "|") ? "" : "|" f[2] "|")
}
END {
  printf "%-28s %5s  %-24s %-38s %-26s %8s %5s %7s %5s %8s\n", "case", "runs", "exit statuses", "lines", "found by", "slowest", "hung", "crashed", "left", "damaged"
  for (key in runs) {
    st = ""; n = split(seen[key], a, "|"); for (i = 1; i <= n; i++) if (a[i] != "") st = st a[i] "x" statuses[key, a[i]] " "
    ln = ""; n = split(kinds[key], b, "|"); for (i = 1; i <= n; i++) if (b[i] != "") ln = ln b[i] "x" lines[key, b[i]] " "
    fb = ""; n = split(finders[key], c, "|"); for (i = 1; i <= n; i++) if (c[i] != "") fb = fb c[i] "x" found[key, c[i]] " "
    printf "%-28s %5d  %-24s %-38s %-26s %7.2fs %5d %7d %5d %8d\n", key, runs[key], st, ln, fb, slowest[key], hung[key], crashed[key], left[key], damaged[key]
  }
}' "$rows" | sort
