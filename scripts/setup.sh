#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing; quiet when all are there.
# Extra package names given as arguments are added to the build-and-test set.
set -euo pipefail

packages=(
  cmake ninja-build g++ googletest libgtest-dev                 # Linux build and unit tests (GoogleTest built, and its sources for mingw)
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix           # the two Windows builds
  wine wine64 xvfb                                              # the Windows tests, under Wine on a virtual display
  fonts-wine                                                    # Wine's own Tahoma and Marlett: the dialogs look as on Windows
  python3                                                       # draws the icons, reads the programs' manifests
  e2fsprogs                                                     # chattr: a folder that refuses root's writes
  nsis                                                          # the installers
  thunderbird dovecot-imapd                                     # the real mail client and an IMAP server: tests/realclient
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" > /tmp/mperch-apt.log 2>&1 \
  || { tail -30 /tmp/mperch-apt.log >&2; exit 1; }
