#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests use.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git python3
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools libqt5svg5-dev libqt5svg5
  libtelepathy-qt5-dev libaccounts-qt5-dev libaccounts-glib-dev libaccounts-glib-tools
  libsignon-qt5-dev signond signond-dev signon-plugin-password
  telepathy-mission-control-5
  libglib2.0-dev libicu-dev libsodium-dev libdbus-1-dev libqt5sql5-sqlite
  tracker tracker-miner-fs tracker-extract libtracker-sparql-3.0-dev libexif-dev
  dbus dbus-bin dbus-daemon xvfb xauth x11-utils imagemagick fonts-dejavu-core
  # the settings read over the accessibility bus, as a screen reader reads them
  at-spi2-core python3-pyatspi
  # the start-up benchmark watches windows through the X damage extension
  libx11-dev libxdamage-dev libxext-dev
  # the sanitizer build of the tests and the fuzz targets: clang, its sanitizer
  # runtimes and libFuzzer, and the symbolizer that names the functions in a
  # report (the leak suppressions match those names)
  clang libclang-rt-14-dev llvm-14
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
