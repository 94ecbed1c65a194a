#!/bin/sh
# Another client of signond stores a secret before our extension is there;
# with the extension installed but not named in signond's configuration,
# that client reads it back as before.
#
#   other-client-kept.sh PRIVATE_SESSION SHARE_DIR CLIENT
set -eu
session=$1 share=$2 client=$3
root=$(mktemp -d "${TMPDIR:-/tmp}/quibo-other-client.XXXXXX")
trap 'rm -rf "$root"' EXIT

id=$(QUIBO_SIGNON_EXTENSION=none "$session" --share "$share" --keep "$root" --timeout 60 -- \
       "$client" own store Other-Pass-3)
case "$id" in
  ''|*[!0-9]*) echo "the other client could not store its identity: $id" >&2; exit 1 ;;
esac
echo "stored identity $id without the extension"
QUIBO_SIGNON_EXTENSION=installed "$session" --share "$share" --keep "$root" --timeout 60 -- \
  "$client" own verify "$id" Other-Pass-3
