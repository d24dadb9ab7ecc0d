#!/usr/bin/env bash
# Takes the five tab sheets of MPerch-Config.exe's first run (no MPerch.ini; Thunderbird where Detect finds it)
# under Wine at each DPI given (default: 96 144 192) and writes docs/config-dpi/<sheet>-<dpi>.png for thunderbird,
# traymenu, events, misc and unread; misc and unread show the agent's status "Running". Each DPI gets a fresh prefix and Xvfb, its LogPixels set before the dialog starts
# (Wine's DPI, read when a program starts), and a virtual desktop large enough for the dialog at 200 %, so the
# window has its frame. At 96 DPI the sheets also go to docs/config-<sheet>.png (the README's table), and
# docs/config-test.png is the Test button's answer on a desktop where Thunderbird's title was changed by an
# add-on and a browser of the same window class is open.
#   bash scripts/config-screenshots.sh [DPI...]
# Needs the win64 build: cmake --preset win64 && cmake --build --preset win64
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
"$root/scripts/setup.sh" imagemagick xdotool
build=$root/build/win64
[ -f "$build/config/MPerch-Config.exe" ] && [ -f "$build/e2e_config/select_tab.exe" ] || {
  echo "build the win64 preset first" >&2
  exit 1
}
dpis=("$@")
[ ${#dpis[@]} -gt 0 ] || dpis=(96 144 192)
mkdir -p "$root/docs/config-dpi"
WINE=/usr/lib/wine/wine64
export MPERCH_XVFB_SCREEN=1800x1200x24

shoot() {  # DPI
  local dpi=$1 state app desktop wid rect sheet name tb
  state=$(mktemp -d /tmp/mperch-shots.XXXXXX)
  (
    unset DISPLAY
    trap '"$root/scripts/wine-fixture.sh" stop "$state" || true; rm -rf "$state"' EXIT
    "$root/scripts/wine-fixture.sh" start "$state" > /dev/null
    DISPLAY=$(cat "$state/display")
    export DISPLAY WINEPREFIX="$state/prefix" WINEDEBUG=-all
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f > /dev/null 2>&1

    # A program folder with two language files, so the language list shows more than English, and the agent's
    # stand-in beside the dialog, so that the running agent is this copy's own (no line naming another copy's
    # folder, and no build path, in the pictures).
    app=$state/app
    mkdir -p "$app/MPerch-lang"
    cp "$build/config/MPerch-Config.exe" "$build/e2e_config/MPerch.exe" "$app/"
    touch "$app/MPerch-lang/Deutsch.ini" "$app/MPerch-lang/Nederlands.ini"
    # Thunderbird installed where Detect finds it: the dialog's first run (no MPerch.ini) detects it by itself.
    tb="$WINEPREFIX/drive_c/Program Files/Mozilla Thunderbird"
    mkdir -p "$tb"
    cp "$build/standin/thunderbird.exe" "$tb/"
    desktop=shots$dpi,1700x1100
    (cd "$app" && setsid "$WINE" explorer /desktop=$desktop MPerch-Config.exe > /dev/null 2>&1 < /dev/null &)
    wid=
    for _ in $(seq 150); do
      wid=$(xdotool search --name "shots$dpi - Wine desktop" 2>/dev/null | head -1 || true)
      [ -n "$wid" ] && break
      sleep 0.2
    done
    [ -n "$wid" ] || { echo "no Wine desktop window at $dpi DPI" >&2; exit 1; }
    sleep 3

    sheet=0
    for name in thunderbird traymenu events misc unread; do
      if [ "$name" = misc ]; then
        # The agent's stand-in is a window of the agent's class and title.
        (setsid "$WINE" explorer /desktop=$desktop "$app/MPerch.exe" > /dev/null 2>&1 < /dev/null &)
        sleep 2
      fi
      rm -f "$state/rect.txt"
      "$WINE" explorer /desktop=$desktop "$build/e2e_config/select_tab.exe" $sheet "Z:$state/rect.txt" > /dev/null 2>&1
      # The helper writes the rectangle once the sheet is in front and drawn; none: it did not come.
      for _ in $(seq 50); do [ -s "$state/rect.txt" ] && break; sleep 0.2; done
      [ -s "$state/rect.txt" ] || { echo "sheet $name did not come to the front at $dpi DPI" >&2; exit 1; }
      sleep 0.5
      rect=$(tr -d '\r\n' < "$state/rect.txt")
      import -window "$wid" -crop "$rect" +repage "$root/docs/config-dpi/$name-$dpi.png"
      echo "docs/config-dpi/$name-$dpi.png ($rect)"
      if [ "$dpi" = 96 ]; then
        cp "$root/docs/config-dpi/$name-$dpi.png" "$root/docs/config-$name.png"
        echo "docs/config-$name.png"
      fi
      sheet=$((sheet + 1))
    done
    [ "$dpi" = 96 ] || exit 0

    # Thunderbird's title changed; a browser window of the same class.
    cp "$build/standin/thunderbird.exe" "$state/firefox.exe"
    # The stand-in reads its options from <exe name>.options beside it.
    echo '"--title=Inbox - Mozilla Thunderbird Beta"' > "$tb/thunderbird.options"
    echo '"--title=Start Page - Mozilla Firefox"' > "$state/firefox.options"
    (setsid "$WINE" explorer /desktop=$desktop "$tb/thunderbird.exe" > /dev/null 2>&1 < /dev/null &)
    (setsid "$WINE" explorer /desktop=$desktop "$state/firefox.exe" > /dev/null 2>&1 < /dev/null &)
    sleep 3
    rm -f "$state/rect.txt"
    "$WINE" explorer /desktop=$desktop "$build/e2e_config/select_tab.exe" test "Z:$state/rect.txt" \
      "C:\\Program Files\\Mozilla Thunderbird" > /dev/null 2>&1
    # The helper writes the box's rectangle once the box is drawn.
    for _ in $(seq 100); do [ -s "$state/rect.txt" ] && break; sleep 0.2; done
    [ -s "$state/rect.txt" ] || { echo "no answer box" >&2; exit 1; }
    rect=$(tr -d '\r\n' < "$state/rect.txt")
    import -window "$wid" -crop "$rect" +repage "$root/docs/config-test.png"
    echo "docs/config-test.png ($rect)"
  )
}

for dpi in "${dpis[@]}"; do shoot "$dpi"; done
