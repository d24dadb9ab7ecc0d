#!/usr/bin/env bash
# Runs the tray agent MPerch.exe with the stand-in mail client in a Wine virtual desktop.
#   With DISPLAY set: interactive; the desktop window stays until you close the agent (menu "Close M-Perch")
#   and the desktop window.
#   Without DISPLAY: under its own Xvfb, a short scripted tour (start, hide by the tray callback, show, menu,
#   about box, close the agent) with a screenshot of each step in build/tour/; then it ends by itself.
# Sets itself up on a fresh Debian 12 (as root): packages, the win64 build, its own Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh imagemagick xdotool

echo "== build"
log=$(mktemp)
cmake --preset win64 > "$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
cmake --build --preset win64 -j 2 --target MPerch standin poke

run=$root/build/run
tour=$root/build/tour
rm -rf "$run"
mkdir -p "$run/Thunderbird"
cp build/win64/agent/MPerch.exe "$run/"
cp build/win64/standin/thunderbird.exe "$run/Thunderbird/"
[ -d resources/MPerch-lang ] && cp -r resources/MPerch-lang "$run/"

WINE=/usr/lib/wine/wine64
export WINEPREFIX=$run/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="

xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

interactive=1
if [ -z "${DISPLAY:-}" ]; then
  interactive=0
  exec 3> "$run/display.fd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$run/xvfb.log" 2>&1 < /dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$run/display.fd" ] && break; sleep 0.1; done
  exec 3>&-
  DISPLAY=":$(tr -d '[:space:]' < "$run/display.fd")"
  export DISPLAY
fi

echo "== Wine prefix (first start takes a few seconds)"
"$WINE" wineboot --init > "$run/wineboot.log" 2>&1 < /dev/null
wineserver -w
scripts/wine-fonts.sh "$WINEPREFIX"

# The agent starts the stand-in at once; the menu also offers the address book.
tbdir=$("$WINE" winepath -w "$run/Thunderbird" 2>/dev/null | tr -d '\r')
printf '[M-Perch]\r\nThunderbirdPath=%s\\\r\nOnStart=1\r\nMenuAddressBook=1\r\n' "$tbdir" > "$run/MPerch.ini"

echo "== starting MPerch.exe in a virtual desktop"
# The desktop alone first, so it outlives the agent and shows the notification area after the agent's end.
"$WINE" explorer /desktop=MPerch,1024x768 > "$run/desktop.log" 2>&1 < /dev/null &
desktop=$!
sleep 2
(cd "$run" && "$WINE" explorer /desktop=MPerch,1024x768 "$run/MPerch.exe" > "$run/agent.log" 2>&1 < /dev/null) &

if [ "$interactive" = 1 ]; then
  echo "Click the icon at the bottom right of the 'MPerch' desktop window: double click shows or hides the"
  echo "stand-in mail client, right click opens the menu. Close the desktop window when done."
  wait "$desktop" || true
  exit 0
fi

# Started inside the same named desktop: windows of another desktop are invisible to FindWindowA.
poke() { "$WINE" explorer /desktop=MPerch,1024x768 "$root/build/win64/tools/poke.exe" "$@" > /dev/null 2>&1 < /dev/null || true; }
shot() {
  sleep "${2:-1.5}"
  import -window root "$tour/$1.png"
  echo "   $tour/$1.png"
}
wait_for() {  # a window title, as X sees it
  for _ in $(seq 60); do xdotool search --name "$1" > /dev/null 2>&1 && return 0; sleep 0.5; done
  echo "no window '$1' appeared" >&2
  return 1
}

rm -rf "$tour"
mkdir -p "$tour"
echo "== tour"
wait_for "Mozilla Thunderbird"
shot 1-started 2                          # with the first start's balloon (a fresh prefix is a new user)
sleep 11                                  # Wine's shell shows a balloon for 10 s
poke MPerch MPerch 1034 0 0x203          # a double click on the icon: hide
shot 2-hidden
poke MPerch MPerch 1034 0 0x203          # again: show
shot 3-shown
# The menu opens at the mouse pointer, so the pointer goes to the icon first, as a user's would.
xdotool mousemove 1000 755
poke MPerch MPerch 1034 0 0x205          # right-button release: the popup menu
shot 4-menu
xdotool mousemove 500 600 click 1         # a click elsewhere closes the menu
sleep 0.5
poke MPerch MPerch 0x111 7               # "About M-Perch"
wait_for "^Mailperch$"
shot 5-about 1
poke "#32770" Mailperch 0x10             # closes the about box
sleep 0.5
poke MPerch MPerch 0x111 4               # "Close Thunderbird": the icon turns grey
shot 6-thunderbird-closed 2
poke MPerch MPerch 1034 0 0x203          # a double click starts it again: blue once more
wait_for "Mozilla Thunderbird"
shot 7-restarted 2
poke MPerch MPerch 0x10                  # WM_CLOSE, as the configuration program sends it
# The stand-in stays; Wine's desktop drops its notification area once no icon is left in it.
shot 8-agent-closed 2
echo "== tour done: screenshots in $tour"
