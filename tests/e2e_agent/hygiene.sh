#!/usr/bin/env bash
# Runs the long hide/show and menu loop in a Wine virtual desktop: without one, every hide under a bare X
# server waits for the window manager that is not there (about 2 s a cycle). The desktop's explorer does
# not pass on the test's exit code, so the verdict is read from the test's XML report.
#   hygiene.sh FIXTURE STATE_DIR AGENT_E2E_EXE
set -euo pipefail
fixture=$1 state=$2 exe=$3
report="$(realpath "$(dirname "$exe")")/hygiene.xml"
rm -f "$report"
# As a Windows path: the desktop's programs do not start in this folder, and Wine's Z: is the Linux root.
winreport="Z:${report//\//\\}"
"$fixture" exec "$state" explorer /desktop=hygiene,1024x768 "$exe" --gtest_filter="${HYGIENE_FILTER:-*Hygiene*}" \
  "--gtest_output=xml:$winreport" || true
[ -f "$report" ] || { echo "no test report" >&2; exit 1; }
grep -E 'tests="1"' "$report" > /dev/null && grep -E 'failures="0"' "$report" > /dev/null && \
  ! grep -q '<failure' "$report"
