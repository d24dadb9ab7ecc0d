#!/usr/bin/env bash
# Performance figures of the agent: builds what it needs, measures, prints one table and writes it with the
# command and the machine to docs/performance.md. Not part of the test command; nothing here asserts a time.
#   BENCH_SECONDS   length of one idle measurement (default 30)
#   BENCH_ROUNDS    measurements of each program per scenario, alternating with its floor (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${BENCH_SECONDS:-30}
rounds=${BENCH_ROUNDS:-2}
WINE=${WINE:-/usr/lib/wine/wine64}

bash scripts/setup.sh valgrind mingw-w64-tools > /dev/null

echo "== building"
for preset in win64 win32 bench; do
  cmake --preset "$preset" > /dev/null
done
cmake --build --preset win64 -j2 --target MPerch MPerchConfig standin floor searchbench > /dev/null
cmake --build --preset win32 -j2 --target MPerch MPerchConfig > /dev/null
cmake --build --preset bench -j2 --target checkbench > /dev/null

out=$root/build/bench-run
rm -rf "$out"
mkdir -p "$out"
rows=()
row() { rows+=("| $1 | $2 | $3 | $4 |"); }

# ---------------------------------------------------------------------------------------------------------
echo "== per-check cost on the in-memory platform (callgrind)"
(cd "$out" && valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" "$root/build/bench/bench/checkbench" \
  > "$out/checkbench.txt" 2> "$out/callgrind.log")
instr() { sed -n 's/^summary: //p' "$out/cg.out.$1"; }
allocs() { sed -n "s/^$1 repeats=[0-9]* allocations=//p" "$out/checkbench.txt"; }
repeats() { sed -n "s/^$1 repeats=\([0-9]*\).*/\1/p" "$out/checkbench.txt"; }
per() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", a / b }'; }
n_check=$(repeats check); n_search=$(repeats search)
check_all=$(per "$(instr 1)" "$n_check"); check_plat=$(per "$(instr 2)" "$n_check")
search_all=$(per "$(instr 3)" "$n_search"); search_plat=$(per "$(instr 4)" "$n_search")
check_alloc=$(per "$(( $(allocs check) - $(allocs check-platform) ))" "$n_check")
search_alloc=$(per "$(( $(allocs search) - $(allocs search-platform) ))" "$n_search")
row "Instructions per steady-state check (held window answers)" "$(( check_all - check_plat )) agent + $check_plat in-memory platform" "-" "$n_check checks under callgrind"
row "Instructions per search, 1,000 windows, title mode, no match" "$(( search_all - search_plat )) agent + $search_plat in-memory platform" "-" "the platform's share is its call log and linear window lookup"
row "Heap allocations per steady-state check (agent's own)" "$check_alloc" "0" "$( [ "$check_alloc" = 0 ] && echo met || echo MISSED ); counted by a replaced operator new, minus the platform's call log"
row "Heap allocations per search, 1,000 windows (agent's own)" "$search_alloc" "-" "the class and title strings of windows whose texts exceed the short-string buffer"

# ---------------------------------------------------------------------------------------------------------
echo "== sizes"
size_row() {
  local arch=$1 exe=$2 goal=$3 strip=$4 objdump=$5
  local file
  file=$(find "build/$arch" -name "$exe" -path '*/agent/*' -o -name "$exe" -path '*/config/*' | head -1)
  cp "$file" "$out/stripped.exe"
  "$strip" "$out/stripped.exe"
  local bytes kb dlls verdict="-"
  bytes=$(stat -c %s "$out/stripped.exe")
  kb=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1024 }')
  dlls=$("$objdump" -p "$out/stripped.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  if [ "$goal" != "-" ]; then
    if awk -v k="$kb" -v g="$goal" 'BEGIN { exit !(k <= g) }'; then verdict="met"
    else verdict="MISSED: the statically linked C++ runtime, see the findings below"; fi
  fi
  row "$exe, $arch, stripped" "$kb KB" "$( [ "$goal" = - ] && echo - || echo "≤ $goal KB")" "$verdict; imports: $dlls"
}
size_row win32 MPerch.exe 250 i686-w64-mingw32-strip i686-w64-mingw32-objdump
size_row win32 MPerch-Config.exe 400 i686-w64-mingw32-strip i686-w64-mingw32-objdump
size_row win64 MPerch.exe - x86_64-w64-mingw32-strip x86_64-w64-mingw32-objdump
size_row win64 MPerch-Config.exe - x86_64-w64-mingw32-strip x86_64-w64-mingw32-objdump

# ---------------------------------------------------------------------------------------------------------
echo "== Wine: one prefix and display for every measurement"
state=$out/wine
fixture=$root/scripts/wine-fixture.sh
export WINEPREFIX=$state/prefix WINEDEBUG=-all
cleanup() {
  for pid in $(jobs -p); do kill "$pid" 2> /dev/null || true; done
  "$fixture" stop "$state" > /dev/null 2>&1 || true
}
trap cleanup EXIT
"$fixture" start "$state" > /dev/null

# The agent alone in its folder, so that it runs with its defaults (no settings file beside it).
mkdir -p "$out/agent"
cp build/win64/agent/MPerch.exe "$out/agent/"
standin=build/win64/standin

# Linux pid of a Windows program of this prefix, by the name Wine gives the process (at most 15 characters;
# a regular expression).
linux_pid() {
  local name=$1 pid
  for _ in $(seq 100); do
    for pid in $(pgrep -x "$name" || true); do
      if { tr '\0' '\n' < "/proc/$pid/environ"; } 2> /dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
        echo "$pid"
        return
      fi
    done
    sleep 0.1
  done
  echo "no process $name in this prefix" >&2
  return 1
}
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
server=$(linux_pid "wineserver|wineserver64")

# Runs a Windows program for $seconds; prints "<ticks of it and the wineserver> <RssAnon kB>".
measure() {
  local exe=$1
  shift
  "$fixture" exec "$state" "$exe" "$@" > /dev/null 2>&1 &
  local pid
  pid=$(linux_pid "$(basename "$exe" | cut -c1-15)")
  sleep 3  # start-up is not idle
  local p0 s0 p1 s1 rss
  p0=$(ticks "$pid"); s0=$(ticks "$server")
  sleep "$seconds"
  p1=$(ticks "$pid"); s1=$(ticks "$server")
  rss=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status")
  kill "$pid"
  wait 2> /dev/null || true
  sleep 1
  echo "$(( p1 - p0 + s1 - s0 )) $rss"
}

# Alternates floor and agent $rounds times; adds the CPU and memory rows of one scenario.
scenario() {
  local label=$1 floor_args=$2
  local f_ticks=0 a_ticks=0 f_rss=0 a_rss=0 f_all="" a_all="" r t m
  for r in $(seq "$rounds"); do
    read -r t m < <(measure build/win64/bench/floor.exe $floor_args)
    f_ticks=$(( f_ticks + t )); f_all+="$t "; (( m > f_rss )) && f_rss=$m
    read -r t m < <(measure "$out/agent/MPerch.exe")
    a_ticks=$(( a_ticks + t )); a_all+="$t "; (( m > a_rss )) && a_rss=$m
    echo "   $label round $r: floor ${f_all% } ticks, agent ${a_all% } ticks" >&2
  done
  local ratio verdict mem_verdict
  ratio=$(awk -v a="$a_ticks" -v f="$f_ticks" 'BEGIN { printf "%.2f", (f > 0 ? a / f : 0) }')
  verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.1 ? "met" : "MISSED: the class name read of every window, compare the next floor and see below") }')
  row "Idle CPU, $label: agent / floor (ticks of the process + wineserver, ${rounds}× ${seconds} s each)" \
    "$ratio (agent ${a_all% }; floor ${f_all% })" "≤ 1.10" "$verdict"
  mem_verdict=$( (( a_rss <= f_rss + 1024 )) && echo met || echo MISSED)
  row "Anonymous resident memory, $label: agent vs floor" "$a_rss kB vs $f_rss kB (+$(( a_rss - f_rss )) kB)" \
    "≤ floor + 1024 kB" "$mem_verdict"
}

echo "== idle cost (a): stand-in mail client shown"
"$fixture" exec "$state" "$standin/thunderbird.exe" > /dev/null 2>&1 &
tb=$(linux_pid thunderbird.exe)
sleep 2
scenario "(a) mail client shown" ""
kill "$tb"
wait 2> /dev/null || true
sleep 1

echo "== idle cost (b): no mail client, every check searches"
scenario "(b) no mail client, floor does one EnumWindows pass per tick" "--enum"
scenario "(b') no mail client, floor also reads each window's class name" "--enum-class"

echo "== exe-name mode beside other windows of the mail client's class"
for n in 1 20; do
  "$fixture" exec "$state" "$standin/otherapp.exe" --windows=$n "--title=Page - Browser" > /dev/null 2>&1 &
  other=$(linux_pid otherapp.exe)
  sleep 2
  result=$("$fixture" exec "$state" build/win64/bench/searchbench.exe 100 5 | tr -d '\r')
  kill "$other"
  wait 2> /dev/null || true
  sleep 1
  ratio=$(sed -n 's/.*ratio \([0-9.]*\).*/\1/p' <<< "$result")
  row "Exe-name mode search, Thunderbird not running, $n other window(s) of its class: before / after" \
    "$ratio" "-" "median µs per search: ${result%%, ratio*}"
done

# ---------------------------------------------------------------------------------------------------------
load=$(cut -d' ' -f1-3 /proc/loadavg)
machine="$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1), $(nproc) cores, $(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo); $(. /etc/os-release && echo "$PRETTY_NAME"); $(uname -r); $("$WINE" --version 2> /dev/null); load average at the end $load"
table=$(printf '%s\n' "| figure | value | goal | result / note |" "|---|---|---|---|" "${rows[@]}")
echo
echo "$table"
echo
echo "Machine: $machine"

{
  echo "# Performance"
  echo
  echo "Measured by \`bash scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC')."
  echo
  echo "Machine: $machine."
  echo
  echo "$table"
  echo
  cat bench/notes.md
} > docs/performance.md
echo "written to docs/performance.md"
