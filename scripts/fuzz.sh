#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded number of executions (default one million).
# Not part of the test command. Usage: scripts/fuzz.sh [runs per target]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1000000}
scripts/setup.sh clang libclang-rt-14-dev
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz
for target in params lang langlist recognition delay mork profile; do
  corpus="build/fuzz/corpus/$target"
  mkdir -p "$corpus"
  max_len=4096
  if [ "$target" = mork ]; then
    # Seeded from the summary files the real Thunderbird wrote; they are longer than the other targets' inputs.
    find tests/fixtures/thunderbird -name '*.msf' -exec cp -n {} "$corpus/" \;
    max_len=16384
  fi
  echo "== fuzz_$target: $runs runs"
  mkdir -p build/fuzz/artifacts
  log="build/fuzz/fuzz_$target.log"
  rc=0
  "build/fuzz/tests/fuzz/fuzz_$target" -runs="$runs" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix=build/fuzz/artifacts/ "$corpus" > "$log" 2>&1 || rc=$?
  grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|^Done' "$log" || true
  [ "$rc" -eq 0 ] || { echo "fuzz_$target failed: see $log and build/fuzz/artifacts/" >&2; exit 1; }
done
