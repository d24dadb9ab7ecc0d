#!/usr/bin/env bash
# The agent's memory with a large summary file counted: MPerch.exe under Wine, its settings file pointing at a
# one-account profile whose Inbox is a file made by bench/make_summary.py (0 = the small file of bench_profile),
# the agent's anonymous resident memory (RssAnon of its Linux process) once its count is shown and it has been
# idle for a while. Usage: bench/unread-memory.sh [messages...] (default: off 0 100000 400000; off: the same
# agent with the count turned off, its floor); MPERCH_EXE=path measures another build of the agent. Nothing asserts.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=scripts/bench-lib.sh
. scripts/bench-lib.sh
exe=${MPERCH_EXE:-}
if [ -z "$exe" ]; then
  cmake --preset win64 > /dev/null
  cmake --build --preset win64 -j2 --target MPerch > /dev/null
  exe=build/win64/agent/MPerch.exe
fi
out=$root/build/unread-memory
fixture=$root/scripts/wine-fixture.sh
mkdir -p "$out/agent"
cp "$exe" "$out/agent/MPerch.exe"
export WINEDEBUG=-all
trap '"$fixture" stop "$out/p" > /dev/null 2>&1 || true' EXIT
"$fixture" start "$out/p" > /dev/null
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(off 0 100000 400000)
printf '| Inbox summary file | agent RssAnon after its first read | after 20 s more |\n|---|---|---|\n'
for n in "${sizes[@]}"; do
  profile=$out/profile-$n
  rm -rf "$profile"
  bench_profile "$profile"
  inbox=$profile/ImapMail/mail.example.org/INBOX.msf
  [ "$n" = 0 ] || [ "$n" = off ] || python3 bench/make_summary.py "$inbox" "$n"
  show=1
  [ "$n" = off ] && show=0
  printf '[M-Perch]\r\nProfilePath=Z:%s\r\nUnreadShow=%s\r\n' "${profile//\//\\}" "$show" > "$out/agent/MPerch.ini"
  "$fixture" exec "$out/p" "$out/agent/MPerch.exe" > /dev/null 2>&1 &
  pid=""
  for _ in $(seq 100); do pid=$(wine_pid "$out/p/prefix" MPerch.exe || true); [ -n "$pid" ] && break; sleep 0.2; done
  # The first read is done when the process has stopped using the CPU for a second.
  last=-1
  for _ in $(seq 120); do
    now=$(awk '{ print $14 + $15 }' /proc/"$pid"/stat)
    [ "$now" = "$last" ] && break
    last=$now; sleep 1
  done
  first=$(awk '/RssAnon/ { print $2 " " $3 }' /proc/"$pid"/status)
  sleep 20
  later=$(awk '/RssAnon/ { print $2 " " $3 }' /proc/"$pid"/status)
  printf '| %s (%s bytes) | %s | %s |\n' "$(case $n in off) echo "the count off";; 0) echo "7 unread, 1 row";; *) echo "$n messages";; esac)" \
    "$(stat -c %s "$inbox")" "$first" "$later"
  kill "$pid" 2> /dev/null || true
  for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
done
