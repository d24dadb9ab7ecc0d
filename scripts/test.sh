#!/usr/bin/env bash
# The test command: installs what is missing, builds the Linux, Windows x86_64 and Windows i686 builds,
# and runs every test (Linux unit tests, Windows tests under Wine, import checks of the Windows programs).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# The Wine environments' shared prefix, made while the builds run: wineboot mostly waits.
mkdir -p build/win64
scripts/wine-fixture.sh template build/win64/wine-boot > build/win64/wine-boot.log 2>&1 &
template=$!

for preset in linux win64 win32; do
  echo "== build $preset"
  log=$(mktemp)
  cmake --preset "$preset" > "$log" 2>&1 || { cat "$log"; exit 1; }
  rm -f "$log"
  cmake --build --preset "$preset"
done

# Should it have failed, the first Wine environment makes it again and says why.
wait "$template" || cat build/win64/wine-boot.log

passed=0
failed=0
status=0
for preset in linux win32 win64; do
  echo "== test $preset"
  log=$(mktemp)
  # The long-running checks (label "long") have their own command in README. Two at a time on the two
  # cores; the Wine suites three at a time, each in its own environment: they mostly wait for the programs.
  jobs=2
  [ "$preset" = win64 ] && jobs=3
  ctest --preset "$preset" -LE long -j"$jobs" 2>&1 | tee "$log" || status=1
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
