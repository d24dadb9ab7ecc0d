#!/usr/bin/env bash
# Idle cost of the agent against its floor, both measured at the same time, each in its own Wine prefix (its
# own wineserver and display) on a desktop of 150 hidden windows of other classes; the prefixes swap between
# rounds. Prints a table (also in build/bench-idle/table.md). Not part of the test command; nothing asserts.
#   BENCH_SECONDS   length of one measurement (default 20)
#   BENCH_ROUNDS    rounds per scenario (default 5)
#   BENCH_SCENARIOS the scenarios to run, by letter (default "a h b c")
#   BENCH_UNREAD    1: the agent shows an unread count (a settings file with ProfilePath to a profile made here,
#                   one account, 7 unread), so its folder watch is part of what is measured; nothing changes
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=scripts/bench-lib.sh
. scripts/bench-lib.sh
seconds=${BENCH_SECONDS:-20}
rounds=${BENCH_ROUNDS:-5}

cmake --preset win64 > /dev/null
cmake --build --preset win64 -j2 --target MPerch standin floor desktop > /dev/null

out=$root/build/bench-idle
fixture=$root/scripts/wine-fixture.sh
bin=$root/build/win64
mkdir -p "$out/agent"
cp "$bin/agent/MPerch.exe" "$out/agent/"  # alone in its folder: its defaults, no settings file
rm -f "$out/agent/MPerch.ini"
if [ "${BENCH_UNREAD:-0}" = 1 ]; then
  profile=$out/profile
  bench_profile "$profile"
  # Only the profile: every other setting keeps its default, as without a settings file.
  printf '[M-Perch]\r\nProfilePath=Z:%s\r\n' "${profile//\//\\}" > "$out/agent/MPerch.ini"
fi
export WINEDEBUG=-all
prefixes=(A B)

cleanup() {
  for p in "${prefixes[@]}"; do "$fixture" stop "$out/$p" > /dev/null 2>&1 || true; done
}
trap cleanup EXIT
for p in "${prefixes[@]}"; do "$fixture" start "$out/$p" > /dev/null; done
# Linux pid of a Windows program of prefix $1 by the name Wine gives the process.
linux_pid() { wine_pid "$out/$1/prefix" "$2"; }
declare -A server
for p in "${prefixes[@]}"; do server[$p]=$(linux_pid "$p" "wineserver|wineserver64"); done
# Nanoseconds on a CPU of every thread of a Linux process (schedstat's first field).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ n += $1 } END { printf "%.0f", n }'; }
start() {  # prefix exe args...: starts a Windows program in the background, prints its Linux pid
  local p=$1 exe=$2
  shift 2
  "$fixture" exec "$out/$p" "$exe" "$@" > /dev/null 2>&1 &
  linux_pid "$p" "$(basename "$exe" | cut -c1-15)"
}

# One round: the floor in prefix $1, the agent in $2, started together, measured over the same interval; prints
# "<floor ns> <agent ns>", each the program's threads plus its prefix's wineserver.
round() {
  local fp=$1 ap=$2 floor_args=$3 f a f0 a0 f1 a1
  f=$(start "$fp" "$bin/bench/floor.exe" $floor_args)
  a=$(start "$ap" "$out/agent/MPerch.exe")
  sleep 3  # start-up is not idle
  f0=$(( $(cpu_ns "$f") + $(cpu_ns "${server[$fp]}") )); a0=$(( $(cpu_ns "$a") + $(cpu_ns "${server[$ap]}") ))
  sleep "$seconds"
  f1=$(( $(cpu_ns "$f") + $(cpu_ns "${server[$fp]}") )); a1=$(( $(cpu_ns "$a") + $(cpu_ns "${server[$ap]}") ))
  kill "$f" "$a"
  wait 2> /dev/null || true
  sleep 1
  echo "$(( f1 - f0 )) $(( a1 - a0 ))"
}

median() { tr ' ' '\n' <<< "$*" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ms() { awk -v n="$1" 'BEGIN { printf "%.0f", n / 1e6 }'; }
rows=()

# label, floor arguments, goal, then what each prefix's desktop holds besides the 150 windows ("tb", "tb-hidden",
# "browser" or nothing).
scenario() {
  local label=$1 floor_args=$2 goal=$3 extra=$4 pids=() p r f a ratios="" fs="" as=""
  case " ${BENCH_SCENARIOS:-a h b c} " in *" ${label:1:1} "*) ;; *) return 0 ;; esac
  for p in "${prefixes[@]}"; do
    case "$extra" in
    tb) pids+=("$(start "$p" "$bin/standin/thunderbird.exe")") ;;
    tb-hidden) pids+=("$(start "$p" "$bin/standin/thunderbird.exe")") ;;
    browser) pids+=("$(start "$p" "$bin/standin/otherapp.exe" "--title=Page - Browser")") ;;
    esac
    if [ "$extra" = tb-hidden ]; then
      pids+=("$(start "$p" "$bin/bench/desktop.exe" --windows=150 --hide=MozillaWindowClass)")
    else
      pids+=("$(start "$p" "$bin/bench/desktop.exe" --windows=150)")
    fi
  done
  sleep 3
  (seconds=5; round A B "$floor_args"; round B A "$floor_args") > /dev/null  # warm-up, not counted
  for r in $(seq "$rounds"); do
    if (( r % 2 )); then read -r f a < <(round A B "$floor_args"); else read -r f a < <(round B A "$floor_args"); fi
    fs+="$(ms "$f") "; as+="$(ms "$a") "
    ratios+="$(awk -v a="$a" -v f="$f" 'BEGIN { printf "%.3f", (f > 0 ? a / f : 0) }') "
    echo "   $label round $r: floor ${fs% } ms, agent ${as% } ms, ratios ${ratios% }" >&2
  done
  kill "${pids[@]}" 2> /dev/null || true
  wait 2> /dev/null || true
  sleep 2
  local ratio verdict="-"
  ratio=$(awk -v r="$(median "$ratios")" 'BEGIN { printf "%.2f", r }')
  [ "$goal" != - ] && verdict=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }' && echo met || echo MISSED)
  rows+=("| $label | $ratio | ${ratios% } | ${as% } | ${fs% } | $( [ "$goal" = - ] && echo - || echo "≤ $goal") | $verdict |")
}

scenario "(a) Thunderbird shown; floor: GetWindowPlacement" "" 1.05 tb
scenario "(h) Thunderbird hidden; floor: GetWindowPlacement" "" - tb-hidden
scenario "(b) Thunderbird not running; floor: FindWindowEx of both classes" "--find" 1.10 ""
scenario "(c) not running, a browser window of the class; floor: FindWindowEx of both classes" "--find" - browser

load=$(cut -d' ' -f1-3 /proc/loadavg)
table=$(printf '%s\n' \
  "| scenario | agent / floor (median) | rounds | agent ms | floor ms | goal | result |" \
  "|---|---|---|---|---|---|---|" "${rows[@]}")
{
  echo "Measured by \`bash scripts/bench-idle.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), $rounds rounds of $seconds s, $(nproc) cores, $(/usr/lib/wine/wine64 --version 2> /dev/null), load average at the end $load."
  echo
  echo "$table"
} | tee "$out/table.md"
