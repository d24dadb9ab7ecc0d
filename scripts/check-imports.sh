#!/usr/bin/env bash
# Fails when a Windows program imports a DLL that a bare Windows does not ship.
set -euo pipefail
objdump=${1:?objdump}
exe=${2:?program}
allowed='^(kernel32|user32|gdi32|shell32|advapi32|ole32|oleaut32|comctl32|comdlg32|shlwapi|uxtheme|msvcrt|ws2_32|version)\.dll$'
dlls=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "$(basename "$exe") imports: $(echo $dlls)"
bad=$(grep -vE "$allowed" <<< "$dlls" || true)
if [ -n "$bad" ]; then
  echo "not a Windows system DLL: $bad" >&2
  exit 1
fi
