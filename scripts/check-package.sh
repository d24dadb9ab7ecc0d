#!/usr/bin/env bash
# Checks that a portable ZIP holds exactly the two programs, the how-to-start text, the user guide and every
# bundled language file, all in one top folder, and nothing from the build tree.
set -euo pipefail
zip=${1:?zip}
lang=${2:?language source folder}
expected=$( {
  printf 'Mailperch/\nMailperch/MPerch.exe\nMailperch/MPerch-Config.exe\nMailperch/README.txt\nMailperch/MPerch-Guide.txt\nMailperch/MPerch-lang/\n'
  for f in "$lang"/*.ini; do echo "Mailperch/MPerch-lang/$(basename "$f")"; done
} | sort)
actual=$(cmake -E tar tf "$zip" | sed 's|/$||; s|$||' | sort)
expected=$(sed 's|/$||' <<< "$expected" | sort)
if [ "$actual" != "$expected" ]; then
  echo "$(basename "$zip") does not hold what it should:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "$(basename "$zip"): $(wc -l <<< "$actual") entries as expected"
