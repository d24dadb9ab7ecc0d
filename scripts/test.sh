#!/usr/bin/env bash
# The test command: installs what is missing, builds the Linux, Windows x86_64 and Windows i686 builds,
# and runs every test (Linux unit tests, Windows tests under Wine, import checks of the Windows programs).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

for preset in linux win64 win32; do
  echo "== build $preset"
  log=$(mktemp)
  cmake --preset "$preset" > "$log" 2>&1 || { cat "$log"; exit 1; }
  rm -f "$log"
  cmake --build --preset "$preset"
done

passed=0
failed=0
status=0
for preset in linux win32 win64; do
  echo "== test $preset"
  log=$(mktemp)
  # The long-running checks (label "long") have their own command in README. Two at a time: the Wine
  # suites each have their own environment, and the machine has two cores.
  ctest --preset "$preset" -LE long -j2 2>&1 | tee "$log" || status=1
  summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  rm -f "$log"
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$summary")
  bad=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<< "$summary")
  passed=$((passed + ${total:-0} - ${bad:-0}))
  failed=$((failed + ${bad:-0}))
  [ -n "$summary" ] || status=1
done

echo "Total: $passed passed, $failed failed"
exit "$status"
