#!/usr/bin/env bash
# README command 1: install, build, and run the program against the local Quibo
# service in a private session. With a display it opens a window; without one it
# runs under a virtual display, saves a screenshot and prints where.
#
#   scripts/run.sh [program options...]     e.g. --edit 1, --edit demo, --portrait
#
# --edit demo opens the settings of the demo user's account, signing the demo
# user in first (headless) when the kept demo session has no such account yet.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
build=${BUILD_DIR:-$here/build}

# Accounts made in the demo are kept between runs here.
state=${QUIBO_DEMO_STATE:-$build/demo-session}
mkdir -p "$state"
# The demo's photos for the avatar gallery, drawn at build time, in the session's
# own Pictures folder (which its photo index watches); the user's own are kept.
pictures=$state/home/Pictures
if [ -z "$(ls -A "$pictures" 2>/dev/null)" ]; then
  mkdir -p "$pictures"
  cp "$build"/share/quiboplugin/sample-photos/*.jpg "$pictures"/
fi
session=("$here/scripts/private-session" --share "$build/share" --keep "$state" --timeout 0 --)

# The session bus tells of every service it starts; a user needs none of it.
quiet() { grep --line-buffered -v -e '^dbus-daemon\[' >&2 || true; }
args=("$@")
for i in "${!args[@]}"; do
  if [ "${args[$i]}" = "--edit" ] && [ "${args[$((i + 1))]:-}" = "demo" ]; then
    # The demo account is made by a test program, which the tests' sign-on
    # policy names.
    id=$(QT_QPA_PLATFORM=offscreen QUIBO_DATA_DIR="$build/share/quiboplugin" \
         QUIBO_SIGNON_POLICY="$build/tests/signon-policy.conf" \
         "$here/scripts/private-session" --share "$build/share" --keep "$state" --timeout 120 -- \
         "$build/tests/bin/quibo-demo-account" 2> >(quiet) | tail -n 1)
    case "$id" in
      ''|*[!0-9]*) echo "run.sh: the demo account could not be made" >&2; exit 1 ;;
    esac
    args[$((i + 1))]=$id
  fi
done
set -- "${args[@]}"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  "${session[@]}" "$build/bin/quiboplugin" "$@" 2> >(quiet)
  exit $?
fi

shots=${QUIBO_SCREENSHOT_DIR:-$here/screenshots}
mkdir -p "$shots"
shot=$shots/quiboplugin.png
for n in $(seq 90 120); do
  [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY=$display "${session[@]}" "$build/bin/quiboplugin" --screenshot "$shot" "$@" 2> >(quiet)
