#!/usr/bin/env bash
# Builds the Debian packages from a clean clone of the committed project,
# installs them with apt into a brand-new minimal Debian 12 root, and there, as
# an ordinary user with a session bus of their own: starts the installed
# program headless with --screenshot, signs in as the demo user through the
# window against the installed local service, checks that a secret another
# signond client stored before the install still verifies, and removes the
# packages again, leaving none of their files behind.
#   scripts/package-test.sh
# Work folder: $QUIBO_PACKAGE_TEST_DIR (default /tmp/quibo-package-test); the
# base system is kept there between runs. QUIBO_PACKAGE_TEST_PRISTINE names
# another debootstrap root to copy from (read only).
# Exit status: 0 passed, 1 failed, 97 when no root can be made here (no root
# rights, no debootstrap, no package archive), so that CI can skip.
set -uo pipefail
project=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel) || exit 97
work=${QUIBO_PACKAGE_TEST_DIR:-/tmp/quibo-package-test}
pristine=${QUIBO_PACKAGE_TEST_PRISTINE:-}
[ "$(id -u)" = 0 ] || { echo "package-test needs root (debootstrap, chroot, mount)"; exit 97; }
mkdir -p "$work"
exec 9>"$work/lock"; flock 9
log=$work/log
: >"$log"
step() { echo "== $*" | tee -a "$log"; }
fail() { echo "FAILED: $* (whole output: $log)"; exit 1; }

step "tools for building and checking packages"
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  debhelper devscripts lintian dpkg-dev fakeroot debootstrap >>"$log" 2>&1 \
  || { echo "could not install the packaging tools (see $log)"; exit 97; }
"$project/scripts/install-deps.sh" >>"$log" 2>&1 || fail "installing the build dependencies"

step "building the packages from a clean clone"
rm -rf "$work/src" && mkdir -p "$work/src"
git clone -q "$project" "$work/src/quiboplugin" || fail "cloning the project"
(cd "$work/src/quiboplugin" && DEB_BUILD_OPTIONS="parallel=4" dpkg-buildpackage -us -uc -b) >>"$log" 2>&1 \
  || fail "dpkg-buildpackage"
lintian --fail-on error "$work"/src/*.changes 2>&1 | tee -a "$log" | grep -v "^running with root" \
  ; [ "${PIPESTATUS[0]}" = 0 ] || fail "lintian found errors"

step "a brand-new Debian 12 root"
if [ -z "$pristine" ] && [ -f /tmp/fresh-root/pristine/.done ]; then pristine=/tmp/fresh-root/pristine; fi
if [ -z "$pristine" ]; then
  pristine=$work/pristine
  if [ ! -f "$pristine/.done" ]; then
    rm -rf "$pristine"
    debootstrap --variant=minbase bookworm "$pristine" >>"$log" 2>&1 || { echo "debootstrap failed (see $log)"; exit 97; }
    touch "$pristine/.done"
  fi
fi
root=$work/root
# Processes still running inside the root (a service the session bus started
# and that outlived it) end before the root's mounts go.
end_root_processes() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill "${p#/proc/}" 2>/dev/null
  done
  return 0
}
unmount() { end_root_processes; for m in dev/pts dev sys proc; do mountpoint -q "$root/$m" && umount -l "$root/$m"; done; }
unmount
if grep -q " $root/" /proc/mounts; then echo "mounts are still active under $root; not removing it"; exit 97; fi
rm -rf "$root" && cp -a "$pristine" "$root" || exit 97
# The new root reaches the same package archive as this machine (and names
# it once).
if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null || compgen -G "/etc/apt/sources.list.d/*.list" >/dev/null \
   || [ -f /etc/apt/sources.list ]; then
  rm -f "$root/etc/apt/sources.list"
  cp /etc/apt/sources.list "$root/etc/apt/sources.list" 2>/dev/null || true
  cp -a /etc/apt/sources.list.d/. "$root/etc/apt/sources.list.d/" 2>/dev/null || true
fi
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
{ mount -t proc proc "$root/proc" && mount --rbind /sys "$root/sys" && mount --rbind /dev "$root/dev"; } \
  || { echo "could not mount /proc, /sys and /dev in the new root"; unmount; exit 97; }
trap unmount EXIT
mkdir -p "$root/debs" && cp "$work"/src/quiboplugin_*.deb "$work"/src/telepathy-zephra_*.deb "$root/debs/"
cp "$work/src/quiboplugin/scripts/package-test-user.sh" "$root/debs/user.sh"
in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
              DEBIAN_FRONTEND=noninteractive "$@" >>"$log" 2>&1; }
# Output goes to a file: a service that outlives the session would hold a pipe open.
as_user() { local out=$work/user.out rc
            chroot "$root" /usr/bin/env -i HOME=/home/tester PATH=/usr/bin:/bin LANG=C.UTF-8 USER=tester \
              XDG_RUNTIME_DIR=/run/user/1000 setpriv --reuid=1000 --regid=1000 --init-groups \
              dbus-run-session -- bash /debs/user.sh "$@" >"$out" 2>&1; rc=$?
            grep -v '^dbus-daemon\[' "$out" | tee -a "$log"; end_root_processes; return $rc; }

step "an ordinary user and what the check itself uses"
in_root apt-get update || exit 97
in_root apt-get install -y --no-install-recommends signond signon-plugin-password dbus-daemon dbus-bin \
  libglib2.0-bin libaccounts-glib-tools telepathy-mission-control-5 xvfb xauth xdotool procps \
  || fail "installing signond and the check's tools in the root"
in_root useradd -m -u 1000 tester || fail "adding the user"
in_root install -d -o tester -g tester -m 700 /run/user/1000

step "another signond client stores a secret before the install"
as_user store-other || fail "the other client could not store its secret"

step "installing the packages with apt"
in_root sh -c 'apt-get install -y /debs/quiboplugin_*.deb /debs/telepathy-zephra_*.deb' || fail "apt-get install"

# From here on every check runs, and all that failed are named at the end.
failed=()
step "the installed program, as the user"
as_user installed || failed+=("the installed program (see above)")

step "removing the packages"
in_root apt-get purge -y quiboplugin telepathy-zephra || fail "apt-get purge"
left=$(cd "$root" && ls -d usr/bin/quiboplugin usr/libexec/telepathy-zephra usr/share/quiboplugin usr/share/quibo-service \
        usr/share/accounts/services/quibo.service usr/share/telepathy/managers/zephra.manager \
        usr/lib/*/signon/extensions/libquibo-signon.so etc/quiboplugin 2>/dev/null)
[ -z "$left" ] || failed+=("files left after the purge: $left")
as_user after-removal || failed+=("the other client's secret after the removal")
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}"
  echo "(whole output: $log)"
  exit 1
fi
echo "package test passed (whole output: $log)"
