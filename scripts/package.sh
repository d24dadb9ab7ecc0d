#!/usr/bin/env bash
# The package command: builds both Windows builds and their packages, a portable ZIP and a per-user
# installer per architecture, and lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in win64 win32; do
  log=$(mktemp)
  cmake --preset "$preset" > "$log" 2>&1 || { cat "$log"; exit 1; }
  rm -f "$log"
  cmake --build --preset "$preset" --target mperch_package
done
ls -l build/win64/package/*.zip build/win64/package/*.exe build/win32/package/*.zip build/win32/package/*.exe
