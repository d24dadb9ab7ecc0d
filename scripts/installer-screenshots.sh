#!/usr/bin/env bash
# Runs the x86_64 installer through its pages in a Wine desktop and writes what a user sees:
#   docs/installer-folder.png     the first page, the install folder;
#   docs/installer-finish.png     the last page, with "Start M-Perch now" and "Start M-Perch with Windows";
#   docs/uninstaller-confirm.png  the uninstaller's first page (the agent the last page started in the tray).
# At another DPI (an argument: 144, 192) the pictures are named ...-<dpi>dpi.png; Wine's DPI is the LogPixels
# registry value, read when a program starts.
# A prefix and an Xvfb of its own; the pauses only let Wine draw before each picture.
# Needs the win64 build and its packages: cmake --preset win64 && cmake --build --preset win64
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/win64
setup=$(ls "$build"/package/Mailperch-*-x86_64-setup.exe 2>/dev/null | head -1)
[ -n "$setup" ] || { echo "build the win64 preset first" >&2; exit 1; }
scripts/setup.sh imagemagick xdotool
WINE=/usr/lib/wine/wine64
state=$(mktemp -d /tmp/mperch-setup-shot.XXXXXX)
trap '"$root/scripts/wine-fixture.sh" stop "$state" || true; rm -rf "$state"' EXIT
unset DISPLAY
"$root/scripts/wine-fixture.sh" start "$state" > /dev/null
DISPLAY=$(cat "$state/display")
export DISPLAY WINEPREFIX="$state/prefix" WINEDEBUG=-all
dpi=${1:-96}
suffix=""
if [ "$dpi" != 96 ]; then
  suffix=-${dpi}dpi
  "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f > /dev/null 2>&1
  "$WINE" reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f > /dev/null 2>&1
fi
desktop=setup,$((640 * dpi / 96))x$((480 * dpi / 96))
run() { (setsid "$WINE" explorer /desktop=$desktop "$@" > /dev/null 2>&1 < /dev/null &); }
# A key to the dialog in front (its default button takes Return).
key() { xdotool windowfocus "$wid"; xdotool key --window "$wid" "$1"; }
# The desktop's picture, cut to what differs from its background (the dialog and its shadow).
shot() { sleep 2; import -window "$wid" "$state/full.png"; convert "$state/full.png" -trim +repage "$root/docs/$1$suffix.png"; echo "docs/$1$suffix.png"; }

run "$setup"
for _ in $(seq 100); do
  wid=$(xdotool search --name "setup - Wine desktop" 2>/dev/null | head -1 || true)
  [ -n "$wid" ] && break
  sleep 0.2
done
[ -n "${wid:-}" ] || { echo "no Wine desktop window" >&2; exit 1; }
shot installer-folder
key Return   # Install
sleep 4
shot installer-finish
key Return   # Finish: starts M-Perch and makes the Startup shortcut
sleep 3
run "$state/prefix/drive_c/users/$(id -un)/AppData/Local/Programs/Mailperch/Uninstall.exe"
sleep 3
shot uninstaller-confirm
key Escape
