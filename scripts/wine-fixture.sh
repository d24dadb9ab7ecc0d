#!/usr/bin/env bash
# The Wine fixture of one test run, kept in STATE_DIR:
#   start STATE_DIR        fresh WINEPREFIX (a copy of the one wineboot made for the environments beside it),
#                          Xvfb when DISPLAY is unset, a persistent wineserver
#   exec  STATE_DIR CMD..  runs CMD (a Windows program and its arguments) in that prefix and display
#   stop  STATE_DIR        ends that prefix's wineserver and the Xvfb that start began, nothing else
#   template STATE_DIR     only makes the prefix the environments beside STATE_DIR copy (what start would make
#                          first), so a caller can have it made while it does other work
set -euo pipefail

action=${1:?start, exec or stop}
state=$(realpath -m "${2:?state folder}")
shift 2
WINE=${WINE:-/usr/lib/wine/wine64}
# WINE_FIXTURE_DEBUG replaces Wine's debug channels, for a measurement (-all,fixme+event shows its 2 s waits).
export WINEPREFIX="$state/prefix" WINEDEBUG="${WINE_FIXTURE_DEBUG:--all}" WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="

# The prefix that wineboot makes once for all the environments beside this one.
template=$(dirname "$state")/wine-template

load_display() {
  if [ -f "$state/display" ]; then DISPLAY=$(cat "$state/display"); export DISPLAY; fi
}

# Runs a Windows program in the prefix and prints its output. When Wine itself could not start the
# program (a quick failure printing nothing of the program's own), says so with Wine's exit code and
# tries again after a pause, at most three times; a program that ran and failed is never retried.
run_wine() {
  local out rc attempt began took
  # Wine may start helper processes (the desktop's explorer) that live on with whatever output the
  # program had; a file, unlike the test runner's pipe, does not keep the runner waiting for them.
  out=$(mktemp "$state/exec.XXXXXX")
  for attempt in 1 2 3; do
    rc=0
    began=$(date +%s%N)
    "$WINE" "$@" > "$out" 2>&1 < /dev/null || rc=$?
    took=$((($(date +%s%N) - began) / 1000000))
    if [ "$rc" -eq 0 ] || [ "$took" -ge 2000 ] || grep -qv '^wine' "$out"; then break; fi
    echo "wine-fixture: attempt $attempt: Wine exited with $rc after $took ms without running $1" >&2
    cat "$out" >&2
    ls -l "$1" >&2 2>&1 || true
    sleep 2
  done
  cat "$out"
  rm -f "$out"
  return "$rc"
}

# Copies a prefix. Nothing writes into the program files of system32, syswow64 and winsxs once wineboot has
# made them (most of a prefix's 700 MB): they are linked. The rest (registry, settings files, the user's
# folders) is the copy's own.
copy_prefix() {
  local from=$1 to=$2 entry
  shopt -s dotglob
  mkdir -p "$to/drive_c/windows"
  for entry in "$from"/*; do [ "${entry##*/}" = drive_c ] || cp -a "$entry" "$to/"; done
  for entry in "$from"/drive_c/*; do [ "${entry##*/}" = windows ] || cp -a "$entry" "$to/drive_c/"; done
  for entry in "$from"/drive_c/windows/*; do
    case ${entry##*/} in
      system32 | syswow64 | winsxs) cp -al "$entry" "$to/drive_c/windows/" ;;
      *) cp -a "$entry" "$to/drive_c/windows/" ;;
    esac
  done
  shopt -u dotglob
}

# A display for this state: Xvfb of its own when DISPLAY is unset, else the one given.
start_display() {
  if [ -z "${DISPLAY:-}" ]; then
    # -displayfd picks a free display number, so parallel runs never share one.
    exec 3> "$state/display.fd"
    setsid Xvfb -displayfd 3 -screen 0 "${MPERCH_XVFB_SCREEN:-1024x768x24}" -nolisten tcp > "$state/xvfb.log" 2>&1 < /dev/null &
    echo $! > "$state/xvfb.pid"
    for _ in $(seq 100); do [ -s "$state/display.fd" ] && break; sleep 0.1; done
    exec 3>&-
    [ -s "$state/display.fd" ] || { echo "Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
    echo ":$(tr -d '[:space:]' < "$state/display.fd")" > "$state/display"
  else
    echo "$DISPLAY" > "$state/display"
  fi
}

make_template() {
  # wineboot takes half a minute of both cores: the environments beside this one (the same build) share one
  # prefix it made, made by the first of them and copied by each, this Wine's own files linked, not copied.
  local version
  (
    flock 9
    version=$("$WINE" --version 2>&1 || true)
    if [ "$(cat "$template/ready" 2>/dev/null)" != "$version" ]; then
      rm -rf "$template"
      mkdir -p "$template"
      export WINEPREFIX="$template/prefix"
      "$WINE" wineboot --init > "$template/wineboot.log" 2>&1 < /dev/null
      # No window manager runs on the test display: a window Wine hands to one waits up to 2 s at each hide
      # for an answer that never comes. Unmanaged windows hide at once; Wine keeps their focus and input itself.
      "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >> "$template/wineboot.log" 2>&1 < /dev/null
      wineserver -w
      "$(dirname "$0")/wine-fonts.sh" "$WINEPREFIX"
      echo "$version" > "$template/ready"
    fi
  ) 9> "$(dirname "$state")/wine-template.lock"
}

case "$action" in
start)
  "$0" stop "$state" 2>/dev/null || true
  rm -rf "$state"
  mkdir -p "$state"
  start_display
  load_display
  make_template
  copy_prefix "$template/prefix" "$WINEPREFIX"
  # A persistent server keeps every later wine start fast; stop ends it.
  wineserver -p > /dev/null 2>&1 < /dev/null
  # One program run through the persistent server before any test relies on it.
  run_wine cmd.exe /c exit 0 > /dev/null
  echo "Wine prefix ready: $WINEPREFIX on display $DISPLAY"
  ;;
exec)
  load_display
  run_wine "$@"
  ;;
template)
  mkdir -p "$state"
  start_display
  load_display
  make_template
  "$0" stop "$state"
  ;;
stop)
  if [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid"
  fi
  ;;
*)
  echo "usage: $0 start|exec|stop|template STATE_DIR [command...]" >&2
  exit 2
  ;;
esac
