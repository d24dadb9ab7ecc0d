#!/usr/bin/env bash
# The agent's anonymous memory with one large summary file counted, against the same agent counting a small
# one: a profile of one account whose Inbox's summary file bench/make_summary.py makes, of each number of
# messages in BENCH_MESSAGES (default "100000 400000": about 50 and 200 MB). RssAnon of the agent's process
# once its first read is over (its CPU time has stopped growing). Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=scripts/bench-lib.sh
. scripts/bench-lib.sh
sizes=${BENCH_MESSAGES:-100000 400000}

cmake --preset win64 > /dev/null
cmake --build --preset win64 -j2 --target MPerch > /dev/null

out=$root/build/bench-unread-memory
fixture=$root/scripts/wine-fixture.sh
mkdir -p "$out/agent"
cp "$root/build/win64/agent/MPerch.exe" "$out/agent/"
profile=$out/profile
bench_profile "$profile"
inbox=$profile/ImapMail/mail.example.org/INBOX.msf
printf '[M-Perch]\r\nProfilePath=Z:%s\r\nCheckInterval=60000\r\nHotkey=0\r\n' "${profile//\//\\}" > "$out/agent/MPerch.ini"
bash "$fixture" start "$out/state" > /dev/null
trap 'bash "$fixture" stop "$out/state" > /dev/null 2>&1 || true' EXIT

# The Linux process of MPerch.exe in this prefix.
agent_pid() {
  for p in $(pgrep -f 'MPerch.exe' || true); do
    if { tr '\0' '\n' < "/proc/$p/environ"; } 2> /dev/null | grep -qx "WINEPREFIX=$out/state/prefix"; then echo "$p"; return; fi
  done
}
cpu_ns() { local t sum=0; for t in /proc/"$1"/task/*/schedstat; do sum=$((sum + $(cut -d' ' -f1 "$t"))); done; echo "$sum"; }

measure() {
  bash "$fixture" exec "$out/state" "Z:${out//\//\\}\\agent\\MPerch.exe" > /dev/null 2>&1 &
  local pid="" i before after took
  for i in $(seq 100); do pid=$(agent_pid); [ -n "$pid" ] && break; sleep 0.1; done
  [ -n "$pid" ] || { echo "no agent" >&2; return 1; }
  local started; started=$(date +%s%N)
  # Read once its CPU time grows by less than 5 ms in a second.
  before=$(cpu_ns "$pid")
  for i in $(seq 120); do
    sleep 1
    after=$(cpu_ns "$pid")
    if [ $((after - before)) -lt 5000000 ] && [ "$i" -ge 2 ]; then break; fi
    before=$after
  done
  took=$(( ($(date +%s%N) - started) / 1000000 ))
  echo "$(grep RssAnon "/proc/$pid/status" | awk '{print $2}') $((after / 1000000)) $took"
  WINEPREFIX=$out/state/prefix /usr/lib/wine/wineserver -k 2> /dev/null || true
  wait 2> /dev/null || true
}

echo "| summary file | agent RssAnon | agent CPU ms until idle |"
echo "|---|---|---|"
read -r base cpu _ < <(measure)
echo "| 1 KB (the floor of this table) | $base kB | $cpu |"
for messages in $sizes; do
  python3 "$root/bench/make_summary.py" "$inbox" "$messages"
  read -r rss cpu _ < <(measure)
  echo "| $messages messages, $(($(stat -c %s "$inbox") / 1048576)) MB | $rss kB (+$((rss - base)) kB) | $cpu |"
done
bench_profile "$profile"
