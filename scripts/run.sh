#!/usr/bin/env bash
# Runs the tray agent MPerch.exe with the stand-in mail client in a Wine virtual desktop, with a profile of 7
# unread messages behind the icon's badge and the configuration dialog beside it.
#   With DISPLAY set: interactive; the desktop window stays until you close the agent (menu "Close M-Perch")
#   and the desktop window.
#   Without DISPLAY: under its own Xvfb, a short scripted tour (start, the badge, the tooltip, hide by the tray
#   callback, show, menu, about box, new mail, the dialog, close the agent) with a screenshot of each step in
#   build/tour/; then it ends by itself.
# Sets itself up on a fresh Debian 12 (as root): packages, the win64 build, its own Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh imagemagick xdotool

echo "== build"
log=$(mktemp)
cmake --preset win64 > "$log" 2>&1 || { cat "$log"; exit 1; }
rm -f "$log"
cmake --build --preset win64 -j 2 --target MPerch MPerchConfig standin poke

run=$root/build/run
tour=$root/build/tour
rm -rf "$run"
mkdir -p "$run/Thunderbird"
cp build/win64/agent/MPerch.exe build/win64/config/MPerch-Config.exe "$run/"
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

# A Thunderbird profile with one account whose inbox holds 7 unread messages, in the summary file's own form.
# shellcheck source=scripts/bench-lib.sh
. scripts/bench-lib.sh
bench_profile "$run/profile" 7
inbox=$run/profile/ImapMail/mail.example.org/INBOX.msf

# The agent starts the stand-in at once; the menu also offers the address book.
tbdir=$("$WINE" winepath -w "$run/Thunderbird" 2>/dev/null | tr -d '\r')
profile=$("$WINE" winepath -w "$run/profile" 2>/dev/null | tr -d '\r')
printf '[M-Perch]\r\nThunderbirdPath=%s\\\r\nOnStart=1\r\nMenuAddressBook=1\r\nProfilePath=%s\r\n' "$tbdir" "$profile" \
  > "$run/MPerch.ini"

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
# The notification area, enlarged: the icon with its badge, and the tooltip above it.
corner() {  # screenshot, picture, size of the corner
  convert "$tour/$1.png" -gravity SouthEast -crop "${3:-120x40}+0+0" +repage -scale 300% "$tour/$2.png"
  echo "   $tour/$2.png"
}
wait_for "Mozilla Thunderbird"
shot 1-started 2                          # with the first start's balloon (a fresh prefix is a new user)
corner 1-started 1-badge
sleep 11                                  # Wine's shell shows a balloon for 10 s
xdotool mousemove 1012 755               # the pointer rests on the icon: its tooltip
shot 1-tooltip 2.5
corner 1-tooltip 1-tooltip-corner 200x90
xdotool mousemove 500 400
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
# New mail: Thunderbird appends a group to the summary file, 12 unread now (hex C); the badge follows.
printf '@$${2{@\n[1:^9F(^A2=C)]\n@$$}2}@\n' >> "$inbox"
shot 5-new-mail 2
corner 5-new-mail 5-new-mail-badge
# The configuration dialog beside the running agent: its status says "Running".
(cd "$run" && "$WINE" explorer /desktop=MPerch,1024x768 "$run/MPerch-Config.exe" > "$run/config.log" 2>&1 < /dev/null) &
wait_for "M-Perch Configuration"
shot 5-dialog 2
poke - "M-Perch Configuration" 0x10      # closes the dialog
sleep 1
poke MPerch MPerch 0x111 4               # "Close Thunderbird": the icon turns grey
shot 6-thunderbird-closed 2
poke MPerch MPerch 1034 0 0x203          # a double click starts it again: blue once more
wait_for "Mozilla Thunderbird"
shot 7-restarted 2
poke MPerch MPerch 0x10                  # WM_CLOSE, as the configuration program sends it
# The stand-in stays; Wine's desktop drops its notification area once no icon is left in it.
shot 8-agent-closed 2
echo "== tour done: screenshots in $tour"
