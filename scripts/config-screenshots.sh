#!/usr/bin/env bash
# Takes the four tab sheets of MPerch-Config.exe under Wine (own prefix, own Xvfb, a virtual desktop, so the
# window has its frame) and writes docs/config-{thunderbird,traymenu,events,misc}.png; the last one shows the
# agent's status "Running". Then docs/config-test.png: the Test button's answer on a desktop where
# Thunderbird's title was changed by an add-on and a browser of the same window class is open.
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

state=$(mktemp -d /tmp/mperch-shots.XXXXXX)
unset DISPLAY
cleanup() { "$root/scripts/wine-fixture.sh" stop "$state" || true; rm -rf "$state"; }
trap cleanup EXIT
"$root/scripts/wine-fixture.sh" start "$state" > /dev/null
DISPLAY=$(cat "$state/display")
export DISPLAY WINEPREFIX="$state/prefix" WINEDEBUG=-all
WINE=/usr/lib/wine/wine64

# A program folder with two language files, so the language list shows more than English.
app=$state/app
mkdir -p "$app/MPerch-lang"
cp "$build/config/MPerch-Config.exe" "$app/"
touch "$app/MPerch-lang/Deutsch.ini" "$app/MPerch-lang/Nederlands.ini"
desktop=shots,800x600
(cd "$app" && setsid "$WINE" explorer /desktop=$desktop MPerch-Config.exe > /dev/null 2>&1 < /dev/null &)
for _ in $(seq 100); do
  wid=$(xdotool search --name "shots - Wine desktop" 2>/dev/null | head -1 || true)
  [ -n "$wid" ] && break
  sleep 0.2
done
[ -n "${wid:-}" ] || { echo "no Wine desktop window" >&2; exit 1; }
sleep 3

sheet=0
for name in thunderbird traymenu events misc unread; do
  if [ "$name" = misc ]; then
    # The last shot with the agent running: its stand-in is a window of the agent's class and title.
    (setsid "$WINE" explorer /desktop=$desktop "$build/e2e_config/MPerch.exe" > /dev/null 2>&1 < /dev/null &)
    sleep 2
  fi
  "$WINE" explorer /desktop=$desktop "$build/e2e_config/select_tab.exe" $sheet "Z:$state/rect.txt" > /dev/null 2>&1
  sleep 1
  rect=$(tr -d '\r\n' < "$state/rect.txt")
  import -window "$wid" -crop "$rect" +repage "$root/docs/config-$name.png"
  echo "docs/config-$name.png ($rect)"
  sheet=$((sheet + 1))
done

# Thunderbird installed where Detect finds it, its title changed; a browser window of the same class.
tb="$WINEPREFIX/drive_c/Program Files/Mozilla Thunderbird"
mkdir -p "$tb"
cp "$build/standin/thunderbird.exe" "$tb/"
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
