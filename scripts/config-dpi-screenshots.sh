#!/usr/bin/env bash
# Takes every sheet of MPerch-Config.exe under Wine at 96, 144 and 192 DPI (a fresh prefix per DPI, its
# LogPixels set before the dialog starts, a virtual desktop large enough for the dialog at 200 %) and writes
# docs/config-dpi/<sheet>-<dpi>.png. Needs the win64 build: cmake --preset win64 && cmake --build --preset win64
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
"$root/scripts/setup.sh" imagemagick xdotool
build=$root/build/win64
[ -f "$build/config/MPerch-Config.exe" ] && [ -f "$build/e2e_config/select_tab.exe" ] || {
  echo "build the win64 preset first" >&2
  exit 1
}
mkdir -p "$root/docs/config-dpi"
WINE=/usr/lib/wine/wine64
export MPERCH_XVFB_SCREEN=1800x1200x24

for dpi in 96 144 192; do
  state=$(mktemp -d /tmp/mperch-dpi.XXXXXX)
  unset DISPLAY
  "$root/scripts/wine-fixture.sh" start "$state" > /dev/null
  DISPLAY=$(cat "$state/display")
  export DISPLAY WINEPREFIX="$state/prefix" WINEDEBUG=-all
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f > /dev/null 2>&1
  app=$state/app
  mkdir -p "$app/MPerch-lang"
  cp "$build/config/MPerch-Config.exe" "$app/"
  touch "$app/MPerch-lang/Deutsch.ini" "$app/MPerch-lang/Nederlands.ini"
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
    "$WINE" explorer /desktop=$desktop "$build/e2e_config/select_tab.exe" $sheet "Z:$state/rect.txt" > /dev/null 2>&1
    sleep 1
    rect=$(tr -d '\r\n' < "$state/rect.txt")
    import -window "$wid" -crop "$rect" +repage "$root/docs/config-dpi/$name-$dpi.png"
    echo "docs/config-dpi/$name-$dpi.png ($rect)"
    sheet=$((sheet + 1))
  done
  "$root/scripts/wine-fixture.sh" stop "$state" || true
  rm -rf "$state"
done
