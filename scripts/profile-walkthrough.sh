#!/usr/bin/env bash
# Builds the program and saves a picture of every state of the profile page and
# the birthday picker (empty and filled, landscape and portrait, right to left,
# the country list, the picker's days, years and months), headless, into a folder:
#
#   scripts/profile-walkthrough.sh [DIRECTORY]     (default: screenshots/profile-walkthrough)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
out=${1:-$here/screenshots/profile-walkthrough}
if [ -z "${QUIBO_SKIP_BUILD:-}" ]; then
  "$here/scripts/install-deps.sh"
  "$here/scripts/build.sh"
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
QT_QPA_PLATFORM=offscreen QUIBO_DATA_DIR="$build/share/quiboplugin" \
  QUIBO_SIGNON_POLICY="$build/tests/signon-policy.conf" \
  "$here/scripts/private-session" --share "$build/share" --timeout 300 -- \
  "$build/tests/bin/quibo-profile-walkthrough" "$out"
