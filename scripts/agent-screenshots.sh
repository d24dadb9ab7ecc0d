#!/usr/bin/env bash
# Shows the agent's icon in a Wine desktop's notification area at 96 and 192 DPI and writes, for each DPI:
#   docs/agent-tray-<dpi>dpi.png    the ON and the OFF icon side by side, no count;
#   docs/agent-unread-<dpi>dpi.png  the grey icon with 7 unread (Thunderbird not running), the blue one with 7
#                                   (Thunderbird hidden), the blue one with 123 ("99+"); the count comes from a
#                                   profile made here (prefs.js and one summary file), named by ProfilePath.
# Each picture gets its own prefix and Xvfb; Wine's DPI is the LogPixels registry value, read when a program starts.
# Needs the win64 build: cmake --preset win64 && cmake --build --preset win64
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/win64
[ -f "$build/agent/MPerch.exe" ] && [ -f "$build/tools/poke.exe" ] && [ -f "$build/standin/thunderbird.exe" ] || {
  echo "build the win64 preset first" >&2
  exit 1
}
scripts/setup.sh imagemagick xdotool
WINE=/usr/lib/wine/wine64

# shellcheck source=scripts/bench-lib.sh
. scripts/bench-lib.sh

shoot() {  # DPI, tray or unread
  local dpi=$1 kind=$2 state wid desktop=tray,480x360 app profile
  state=$(mktemp -d /tmp/mperch-shot.XXXXXX)
  (
    unset DISPLAY
    trap '"$root/scripts/wine-fixture.sh" stop "$state" || true; rm -rf "$state"' EXIT
    "$root/scripts/wine-fixture.sh" start "$state" > /dev/null
    DISPLAY=$(cat "$state/display")
    export DISPLAY WINEPREFIX="$state/prefix" WINEDEBUG=-all
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f > /dev/null 2>&1
    "$WINE" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f > /dev/null 2>&1
    app=$state/app
    profile=$state/profile
    mkdir -p "$app/tb"
    cp "$build/agent/MPerch.exe" "$app/"
    cp "$build/standin/thunderbird.exe" "$app/tb/"
    printf '[M-Perch]\r\nThunderbirdPath=Z:%s\\\r\nHotkey=0\r\n' "${app//\//\\}/tb" > "$app/MPerch.ini"
    if [ "$kind" = unread ]; then
      bench_profile "$profile" 7
      printf 'ProfilePath=Z:%s\r\n' "${profile//\//\\}" >> "$app/MPerch.ini"
    fi
    poke() { "$WINE" explorer /desktop=$desktop "$build/tools/poke.exe" "$@" > /dev/null 2>&1 < /dev/null || true; }
    (cd "$app" && setsid "$WINE" explorer /desktop=$desktop MPerch.exe > /dev/null 2>&1 < /dev/null &)
    for _ in $(seq 100); do
      wid=$(xdotool search --name "tray - Wine desktop" 2>/dev/null | head -1 || true)
      [ -n "$wid" ] && break
      sleep 0.2
    done
    [ -n "${wid:-}" ] || { echo "no Wine desktop window" >&2; exit 1; }
    sleep 3
    # The bottom right corner of the desktop: the notification area, with the icon at the shell's size.
    corner() { import -window "$wid" -gravity SouthEast -crop "${dpi}x$((dpi / 2))+0+0" +repage "$1"; }
    corner "$state/off.png"
    poke MPerch MPerch 0x111 1   # "Start Thunderbird": the icon turns ON
    sleep 3
    poke MPerch MPerch 0x111 2   # "Hide Thunderbird", so its window does not cover the taskbar
    sleep 2
    corner "$state/on.png"
    if [ "$kind" = unread ]; then
      # Thunderbird appends a group: 123 unread (hex 7B), shown as "99+".
      printf '@$${2{@\n[1:^9F(^A2=7B)]\n@$$}2}@\n' >> "$profile/ImapMail/mail.example.org/INBOX.msf"
      sleep 2
      corner "$state/many.png"
    fi
    poke MPerch MPerch 0x111 4   # "Close Thunderbird"
    poke MPerch MPerch 0x10
    sleep 1
    if [ "$kind" = unread ]; then
      convert "$state/off.png" "$state/on.png" "$state/many.png" -bordercolor white -border 4 +append +repage \
        "$root/docs/agent-unread-${dpi}dpi.png"
    else
      convert "$state/on.png" "$state/off.png" -bordercolor white -border 4 +append +repage \
        "$root/docs/agent-tray-${dpi}dpi.png"
    fi
    echo "docs/agent-$kind-${dpi}dpi.png"
  )
}

for dpi in 96 192; do
  shoot "$dpi" tray
  shoot "$dpi" unread
done
