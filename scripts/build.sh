#!/usr/bin/env bash
# Configures and builds into ./build (or $BUILD_DIR); arguments go to the
# configure step (e.g. -DQUIBO_SANITIZE=address,undefined).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
