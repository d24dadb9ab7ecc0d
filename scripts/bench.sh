#!/usr/bin/env bash
# Performance figures of the agent: builds what it needs, measures, prints one table and writes it with the
# command and the machine to docs/performance.md. Not part of the test command; nothing here asserts a time.
#   BENCH_SECONDS   length of one idle measurement (default 30)
#   BENCH_ROUNDS    measurements of each program per scenario, alternating with its floor (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=scripts/bench-lib.sh
. scripts/bench-lib.sh
seconds=${BENCH_SECONDS:-30}
rounds=${BENCH_ROUNDS:-3}
WINE=${WINE:-/usr/lib/wine/wine64}

bash scripts/setup.sh valgrind mingw-w64-tools > /dev/null

echo "== building"
for preset in win64 win32 bench; do
  cmake --preset "$preset" > /dev/null
done
cmake --build --preset win64 -j2 --target MPerch MPerchConfig standin floor searchbench > /dev/null
cmake --build --preset win32 -j2 --target MPerch MPerchConfig > /dev/null
cmake --build --preset bench -j2 --target checkbench unreadbench > /dev/null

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
echo "== first read of a large summary file (100,000 messages)"
python3 bench/make_summary.py "$out/big.msf" 100000
/usr/bin/time -v build/bench/bench/unreadbench "$out/big.msf" > "$out/unreadbench.txt" 2> "$out/unreadbench.time"
mb=$(awk '/^size/ { printf "%.1f", $2 / 1000000 }' "$out/unreadbench.txt")
first=$(sed -n 's/^first read //p' "$out/unreadbench.txt")
again=$(sed -n 's/^appended group \([^,]*\),.*/\1/p' "$out/unreadbench.txt")
peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/unreadbench.time")
row "First read of a $mb MB summary file (100,000 message rows, bench/make_summary.py), Linux, real files" "$first" "-" "the count from the folder-info row; the reader in chunks of 256 KiB"
row "Peak resident memory of that read (the whole bench program)" "$peak kB" "-" "/usr/bin/time -v; message rows are read past; the short hex atoms are held in a flat table while the file is read"
row "Reading one group appended to that file" "$again" "-" "the new bytes and two 64-byte windows that tell a rewrite"
ratio=$(sed -n 's/^ratio //p' "$out/unreadbench.txt")
medians="$(sed -n 's/^first read, median of 5: //p' "$out/unreadbench.txt") vs $(sed -n 's/^one-pass byte count, median of 5: \([^(]*\) (.*/\1/p' "$out/unreadbench.txt")"
row "First read against one pass over the same bytes counting line ends, same file layer and chunks (medians of 5, taken alternately)" "$ratio ($medians)" "≤ 2.5" "$(awk -v r="$ratio" 'BEGIN { print (r <= 2.5 ? "met" : "MISSED") }')"
kept=$(sed -n 's/^atoms kept //p' "$out/unreadbench.txt")
row "Atoms the reader keeps after that read, until the next" "$kept" "≤ 512" "$( [ "$kept" -le 512 ] && echo met || echo MISSED ); 8 KiB of table; at most 2^18 atoms while a file is read"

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
size_row win32 MPerch.exe - i686-w64-mingw32-strip i686-w64-mingw32-objdump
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
# Linux pid of a Windows program of this prefix.
linux_pid() { wine_pid "$WINEPREFIX" "$1"; }
# Nanoseconds on a CPU of every thread of a Linux process (the first field of each thread's schedstat): exact,
# where the clock ticks of /proc/PID/stat are sampled and often charge a load this light nothing. A thread
# that ends within the interval takes its time with it; the programs measured keep theirs.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ n += $1 } END { printf "%.0f", n }'; }
server=$(linux_pid "wineserver|wineserver64")

# Runs a Windows program for $seconds; prints "<ns on CPU of it and the wineserver> <RssAnon kB>".
measure() {
  local exe=$1
  shift
  "$fixture" exec "$state" "$exe" "$@" > /dev/null 2>&1 &
  local pid
  pid=$(linux_pid "$(basename "$exe" | cut -c1-15)")
  sleep 3  # start-up is not idle
  local p0 s0 p1 s1 rss
  p0=$(cpu_ns "$pid"); s0=$(cpu_ns "$server")
  sleep "$seconds"
  p1=$(cpu_ns "$pid"); s1=$(cpu_ns "$server")
  rss=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status")
  kill "$pid"
  wait 2> /dev/null || true
  sleep 1
  echo "$(( p1 - p0 + s1 - s0 )) $rss"
}

median() { tr ' ' '\n' <<< "$*" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ms() { awk -v n="$1" 'BEGIN { printf "%.0f", n / 1e6 }'; }

# Alternates floor and agent $rounds times, so that the other load of the machine falls on both alike, and
# turns the order round every round, so that a drift of the background (the prefix settling) does not always
# fall on the same one; adds the CPU and memory rows of one scenario. The figure is the median of the rounds'
# ratios.
scenario() {
  local label=$1 floor_args=$2 goal=$3 missed=$4
  local f_rss=0 a_rss=0 f_all="" a_all="" ratios="" r t f m fm
  # One unmeasured run of each first: the first program measured after a change in the prefix (the stand-in
  # started or ended) was charged up to a fifth more than the same program later.
  (seconds=10; measure build/win64/bench/floor.exe $floor_args; measure "$out/agent/MPerch.exe") > /dev/null
  for r in $(seq "$rounds"); do
    if (( r % 2 )); then
      read -r f fm < <(measure build/win64/bench/floor.exe $floor_args)
      read -r t m < <(measure "$out/agent/MPerch.exe")
    else
      read -r t m < <(measure "$out/agent/MPerch.exe")
      read -r f fm < <(measure build/win64/bench/floor.exe $floor_args)
    fi
    f_all+="$(ms "$f") "; (( fm > f_rss )) && f_rss=$fm
    a_all+="$(ms "$t") "; (( m > a_rss )) && a_rss=$m
    ratios+="$(awk -v a="$t" -v f="$f" 'BEGIN { printf "%.3f", (f > 0 ? a / f : 0) }') "
    echo "   $label round $r: floor ${f_all% } ms, agent ${a_all% } ms, ratios ${ratios% }" >&2
  done
  local ratio verdict mem_verdict
  ratio=$(awk -v r="$(median "$ratios")" 'BEGIN { printf "%.2f", r }')
  verdict=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { exit !(r <= g) }' && echo met || echo "MISSED: $missed")
  row "Idle CPU, $label: agent / floor (ns on CPU of the process + wineserver, schedstat; median of ${rounds} rounds of ${seconds} s each)" \
    "$ratio (rounds ${ratios% }; agent ${a_all% } ms; floor ${f_all% } ms)" "≤ $goal" "$verdict"
  mem_verdict=$( (( a_rss <= f_rss + 1024 )) && echo met || echo MISSED)
  row "Anonymous resident memory, $label: agent vs floor" "$a_rss kB vs $f_rss kB (+$(( a_rss - f_rss )) kB)" \
    "≤ floor + 1024 kB" "$mem_verdict"
}

# The calls each program makes inside the check timer's handler, per tick, from a Wine relay trace of its steady
# state: "<name> <calls per tick>" joined by ", ". The first ticks (start-up) are left out.
tick_calls() {
  local exe=$1 trace=$out/relay.txt
  shift
  WINEDEBUG=+relay DISPLAY=$(cat "$state/display") WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=" \
    "$WINE" "$exe" "$@" > /dev/null 2> "$trace" < /dev/null &
  local launcher=$! pid
  pid=$(linux_pid "$(basename "$exe" | cut -c1-15)")
  for _ in $(seq 240); do
    (( $(grep -c 'Call window proc .*msg=WM_TIMER,wp=00000001' "$trace") >= 40 )) && break
    sleep 0.5
  done
  kill "$pid"
  wait "$launcher" 2> /dev/null || true
  sleep 1
  awk '/Call window proc .*msg=WM_TIMER,wp=00000001/ { ticks++; inside = ticks > 20; next }
       /Ret  window proc .*msg=WM_TIMER,wp=00000001/ { if (inside) counted++; inside = 0; next }
       inside && /:Call [A-Za-z0-9_]+\.[A-Za-z0-9_]+\(/ {
         sub(/.*:Call /, ""); sub(/\(.*/, ""); calls[$0]++ }
       END { for (c in calls) printf "%s %.2f\n", c, calls[c] / counted }' "$trace" | sort | paste -sd, - | sed 's/,/, /g'
  rm -f "$trace"
}

echo "== idle cost (a): stand-in mail client shown"
"$fixture" exec "$state" "$standin/thunderbird.exe" > /dev/null 2>&1 &
tb=$(linux_pid thunderbird.exe)
sleep 2
scenario "(a) mail client shown" "" 1.05 "the agent's steady tick costs more than the floor's, see below"
agent_tick=$(tick_calls "$out/agent/MPerch.exe")
floor_tick=$(tick_calls build/win64/bench/floor.exe)
row "Calls per steady-state tick in the check timer's handler, (a) mail client shown (Wine relay trace): agent vs floor" \
  "agent: ${agent_tick:-none}; floor: ${floor_tick:-none}" "the floor's" \
  "$( [ -n "$agent_tick" ] && [ "$agent_tick" = "$floor_tick" ] && echo met || echo MISSED)"
kill "$tb"
wait 2> /dev/null || true
sleep 1

echo "== idle cost (b): no mail client, every check searches"
scenario "(b) no mail client, floor does one EnumWindows pass per tick" "--enum" 1.10 \
  "the class name read of every window, compare the next floor and see below"
scenario "(b') no mail client, floor also reads each window's class name" "--enum-class" 1.10 \
  "the agent's own cost of a search, see below"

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
