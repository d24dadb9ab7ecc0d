#!/usr/bin/env bash
# What one steady-state tick costs under Wine, call by call: the agent with the unread count on, the same
# program without a settings file, and the floor, one after the other beside a shown stand-in Thunderbird, in a
# prefix of its own whose wineserver traces every request (-d1). For each program, over BENCH_SECONDS (default
# 3) after 4 s of start-up: the check timer's ticks, the wineserver requests of its busiest thread per tick, and
# from strace the system calls of each of its threads per tick (a "recvmsg = EAGAIN" is a look at the X
# display's connection that found nothing). Not part of the test command; nothing asserts. Output in
# build/trace-tick/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=scripts/bench-lib.sh
. scripts/bench-lib.sh
seconds=${BENCH_SECONDS:-3}
out=$root/build/trace-tick
fixture=$root/scripts/wine-fixture.sh
bin=$root/build/win64

cmake --preset win64 > /dev/null
cmake --build --preset win64 -j2 --target MPerch standin floor > /dev/null
rm -rf "$out"
mkdir -p "$out/on" "$out/off"
cp "$bin/agent/MPerch.exe" "$out/on/"
cp "$bin/agent/MPerch.exe" "$out/off/"
# The profile of scripts/bench-idle.sh; nothing changes in it.
profile=$out/profile
bench_profile "$profile"
printf '[M-Perch]\r\nProfilePath=Z:%s\r\n' "${profile//\//\\}" > "$out/on/MPerch.ini"

state=$out/state
"$fixture" start "$state" > /dev/null
trap '"$fixture" stop "$state" > /dev/null 2>&1 || true' EXIT
export WINEPREFIX=$state/prefix WINEDEBUG=-all
DISPLAY=$(cat "$state/display")
export DISPLAY
# The fixture's persistent server gives way to one that traces.
wineserver -k || true
wineserver -w
wineserver -f -p -d1 2> "$out/server.log" &
"$fixture" exec "$state" "$bin/standin/thunderbird.exe" > /dev/null 2>&1 &
# Linux pid of a Windows program of this prefix.
linux_pid() { wine_pid "$WINEPREFIX" "$1"; }
linux_pid thunderbird.exe > /dev/null
sleep 2

measure() {  # label exe [args]
  local label=$1 exe=$2 pid a b segment=$out/server-$1.log calls=$out/strace-$1.txt
  shift 2
  "$fixture" exec "$state" "$exe" "$@" > /dev/null 2>&1 &
  pid=$(linux_pid "$(basename "$exe" | cut -c1-15)")
  sleep 4  # start-up is not idle
  a=$(stat -c %s "$out/server.log")
  timeout -s INT "$seconds" strace -f -p "$pid" -o "$calls" 2> /dev/null || true
  b=$(stat -c %s "$out/server.log")
  tail -c +$((a + 1)) "$out/server.log" | head -c $((b - a)) > "$segment"
  kill "$pid"
  wait 2> /dev/null || true
  sleep 1
  local ticks busiest requests
  ticks=$(grep -c 'msg=00000113, wparam=00000001' "$segment" || true)
  busiest=$(cut -d: -f1 "$segment" | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }')
  requests=$(grep -c "^$busiest: [a-z_]*( " "$segment" || true)
  echo "$label: $ticks ticks; wineserver requests per tick $(awk -v r="$requests" -v t="$ticks" 'BEGIN { printf "%.1f", t ? r / t : 0 }')" \
    "($(grep "^$busiest: [a-z_]*( " "$segment" | sed 's/^[^ ]* \([a-z_]*\)(.*/\1/' | sort | uniq -c | awk '{ printf "%s%s %s", sep, $2, $1; sep = ", " }'))"
  # strace's ticks: each wait's end is one read of the thread's wake-up pipe after a select.
  awk -v ticks="$ticks" -v secs="$seconds" '
    { n[$1]++ } / = -1 EAGAIN/ && /recvmsg/ { e[$1]++ }
    END { for (t in n) printf "   thread %s: %.1f system calls per second, %.1f of them empty looks at the display\n", t, n[t] / secs, e[t] / secs }' "$calls"
}

{
  echo "Traced by \`bash scripts/trace-tick.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), $seconds s each, $(/usr/lib/wine/wine64 --version 2> /dev/null)."
  measure count-on "$out/on/MPerch.exe"
  measure count-off "$out/off/MPerch.exe"
  measure floor "$bin/bench/floor.exe"
} | tee "$out/summary.txt"
