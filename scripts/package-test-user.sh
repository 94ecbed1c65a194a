#!/usr/bin/env bash
# The user's side of scripts/package-test.sh, run inside the new root in a
# session bus of its own: package-test-user.sh store-other | installed | after-removal
set -uo pipefail
sso=com.google.code.AccountsSSO.SingleSignOn
sso_path=/com/google/code/AccountsSSO/SingleSignOn
other_secret=Other-Client-Secret-7
call() { gdbus call --session --timeout 30 --dest $sso "$@"; }

# Another program's identity, stored and verified over signond's own bus API.
verify_other() {
  local id path answer
  id=$(cat ~/other-identity) || return 1
  path=$(call --object-path $sso_path --method $sso.AuthService.getIdentity "$id" "" | grep -o "'/[^']*'" | head -1 | tr -d "'")
  [ -n "$path" ] || { echo "signond does not find identity $id"; return 1; }
  answer=$(call --object-path "$path" --method $sso.Identity.verifySecret "$other_secret")
  echo "the other client's secret verifies: $answer"
  [ "$answer" = "(true,)" ] || { echo "another signond client's stored secret no longer verifies"; return 1; }
}

case "${1:-}" in
store-other)
  path=$(call --object-path $sso_path --method $sso.AuthService.registerNewIdentity "" | grep -o "'/[^']*'" | tr -d "'")
  [ -n "$path" ] || exit 1
  id=$(call --object-path "$path" --method $sso.Identity.store \
         "{'UserName': <'other.user'>, 'Secret': <'$other_secret'>, 'StoreSecret': <true>, 'Caption': <'Other client'>, 'Owner': <['*']>}" \
       | grep -o '[0-9]\+' | tail -1)
  [ -n "$id" ] && [ "$id" != 0 ] || { echo "no identity stored"; exit 1; }
  echo "$id" > ~/other-identity
  verify_other
  ;;
installed)
  ok=0
  env -u DISPLAY quiboplugin --version || ok=1
  env -u DISPLAY quiboplugin --help | grep -q -- --edit || { echo "--help without a display failed"; ok=1; }
  QT_QPA_PLATFORM=offscreen quiboplugin --screenshot ~/page.png --screenshot-delay 500 \
    && [ -s ~/page.png ] || { echo "the headless start with --screenshot failed"; ok=1; }
  # The sign-in, typed into the window as a user would: with no window
  # manager the window sits at the origin; the name and password fields are
  # side by side in landscape.
  Xvfb :7 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  DISPLAY=:7 quiboplugin > ~/signin.log 2>&1 &
  plugin=$!
  window=$(DISPLAY=:7 timeout 30 xdotool search --sync --name '^Quibo$' | head -1)
  if [ -n "$window" ]; then
    sleep 2
    DISPLAY=:7 xdotool mousemove --window "$window" 213 225 click 1 sleep 0.5 type --delay 20 demo.user
    DISPLAY=:7 xdotool mousemove --window "$window" 640 225 click 1 sleep 0.5 type --delay 20 Quibo-Demo-1
    DISPLAY=:7 xdotool key Return
  fi
  for _ in $(seq 90); do kill -0 $plugin 2>/dev/null || break; sleep 1; done
  kill $plugin 2>/dev/null
  wait $plugin; status=$?
  kill $xvfb 2>/dev/null
  echo "sign-in window ended with $status"
  [ "$status" = 0 ] || { cat ~/signin.log; ok=1; }
  accounts=$(ag-tool list-accounts)
  echo "$accounts"
  echo "$accounts" | grep -Eq "quibo +demo\.user" || { echo "no Quibo account for demo.user"; ok=1; }
  telepathy=$(mc-tool list 2>&1)
  echo "Mission Control: $telepathy"
  echo "$telepathy" | grep -q "zephra/quibo/" || { echo "Mission Control has no Quibo account"; ok=1; }
  verify_other || ok=1
  exit $ok
  ;;
after-removal)
  verify_other
  ;;
*)
  echo "usage: $0 store-other|installed|after-removal"; exit 2 ;;
esac
