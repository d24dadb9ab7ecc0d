#!/usr/bin/env bash
# Gives a Wine prefix Wine's own fonts (the Debian package fonts-wine: a Tahoma, Marlett for the title-bar
# buttons and the others Windows ships), so dialogs measure and look as on Windows. This Wine takes fonts only
# from the prefix's Fonts folder and fontconfig, not from /usr/share/wine/fonts, so they are linked in.
# Usage: wine-fonts.sh WINEPREFIX   (after wineboot has made it; nothing happens without fonts-wine)
set -euo pipefail
prefix=${1:?WINEPREFIX}
source=/usr/share/wine/fonts
fonts=$prefix/drive_c/windows/Fonts
[ -d "$source" ] && [ -d "$prefix/drive_c/windows" ] || exit 0
mkdir -p "$fonts"
for font in "$source"/*; do
  [ -e "$fonts/$(basename "$font")" ] || ln -s "$font" "$fonts/"
done
