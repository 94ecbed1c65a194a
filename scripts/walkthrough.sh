#!/usr/bin/env bash
# Builds the program and saves a picture of every sign-in, registration and
# settings page and state, driven headless against the local service, and of
# picking an avatar from the session's sample photos (grid, cropper), into a
# folder:
#
#   scripts/walkthrough.sh [DIRECTORY]     (default: screenshots/walkthrough)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
out=${1:-$here/screenshots/walkthrough}
if [ -z "${QUIBO_SKIP_BUILD:-}" ]; then
  "$here/scripts/install-deps.sh"
  "$here/scripts/build.sh"
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
status=0
for walk in quibo-walkthrough quibo-settings-walkthrough quibo-gallery-walkthrough; do
  QT_QPA_PLATFORM=offscreen QUIBO_SERVICE_CONTROL=1 QUIBO_DATA_DIR="$build/share/quiboplugin" \
    QUIBO_SIGNON_POLICY="$build/tests/signon-policy.conf" \
    "$here/scripts/private-session" --share "$build/share" --timeout 300 -- \
    "$build/tests/bin/$walk" "$out" || status=1
done
exit $status
