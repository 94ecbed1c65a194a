#!/bin/sh
# The plugin's start against the real signond and our extension, as an
# ordinary user (root reads every /proc entry, so nothing would be hidden):
# a program that signond saw before it hid itself keeps its token; one that
# hid itself first gets nothing.
#
#   guarded-start.sh PRIVATE_SESSION SHARE_DIR CLIENT
set -eu
session=$1 share=$2 client=$3
run=
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "setpriv is needed to run as an ordinary user" >&2; exit 1; }
  run="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
base=$(mktemp -d /tmp/quibo-guarded.XXXXXX)
trap 'rm -rf "$base"' EXIT
chmod 755 "$base"
# The build may be where an ordinary user cannot reach (below /root): what the
# session needs is copied out, the extension beside the share/ as in a build.
mkdir -p "$base/tree/scripts" "$base/tree/lib/signon/extensions" "$base/policy"
cp "$session" "$base/tree/scripts/private-session"
cp -r "$share" "$base/tree/share"
cp "$share/../lib/signon/extensions/libquibo-signon.so" "$base/tree/lib/signon/extensions/"
cp "$client" "$base/tree/client"
session=$base/tree/scripts/private-session share=$base/tree/share client=$base/tree/client
printf '%s account-plugin-quibo::quibo-access\n' "$client" >"$base/policy/signon-policy.conf"
[ -z "$run" ] || chown -R 65534:65534 "$base"
chmod 755 "$base/policy"
chmod 644 "$base/policy/signon-policy.conf"

status=0
for case in "late stored" "early refused"; do
  mode=${case%% *} want=${case#* }
  got=$(TMPDIR=$base QUIBO_SIGNON_POLICY=$base/policy/signon-policy.conf \
          $run "$session" --share "$share" --timeout 60 -- "$client" "$mode" 2>/dev/null) || true
  case "$got" in
    "$want"*) echo "$mode: $got" ;;
    *) echo "$mode: expected $want, got: $got" >&2; status=1 ;;
  esac
done
exit $status
