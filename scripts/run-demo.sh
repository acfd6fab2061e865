#!/usr/bin/env bash
# Installs what is missing, builds the launcher, starts the demo web service on 127.0.0.1 with a
# demo launcher root and a demo game installation beside it, and opens the launcher there.
# Sign in with one of the accounts printed below; "Играть" then starts the stand-in game client.
# Closing the window stops the demo service.
#
# usage: scripts/run-demo.sh [--login-port N] [--game-port N]
#
#   --login-port N  login-server port that the demo service holds open and the demo's game file names (default 2106)
#   --game-port N   game-server port, likewise (default 7777)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
ports=()
while (($#)); do
  case "$1" in
    --login-port | --game-port)
      (($# >= 2)) || { echo "$1 needs a port" >&2; exit 2; }
      ports+=("$1" "$2"); shift 2 ;;
    *) echo "unknown option: $1 (usage: scripts/run-demo.sh [--login-port N] [--game-port N])" >&2; exit 2 ;;
  esac
done
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"

root="$("$here/tools/demo-service/start-demo.sh" --root "$here/.demo/root" "${ports[@]+"${ports[@]}"}" | tail -n1)"
stop_service() { kill "$(cat "$root/demo-service.pid")" 2>/dev/null || true; }
trap stop_service EXIT

field() { sed -n "s/.*\"$1\": \"\\([^\"]*\\)\".*/\\1/p" "$root/demo-account.json"; }
echo "demo launcher root: $root"
echo "demo accounts (user name / password / role):"
paste -d' ' <(field username) <(field password) <(field role) | sed 's|^\([^ ]*\) \([^ ]*\) |  \1 / \2 / |'
cd "$root"
"$here/build/orvane-launcher"
