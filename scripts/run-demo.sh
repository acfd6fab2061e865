#!/usr/bin/env bash
# Installs what is missing, builds the launcher, starts the demo web service on 127.0.0.1 with a
# demo launcher root and a demo game installation beside it, and opens the launcher there.
# Sign in with one of the accounts printed below; "Играть" then starts the stand-in game client.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"

root="$("$here/tools/demo-service/start-demo.sh" --root "$here/.demo/root" | tail -n1)"
stop_service() { kill "$(cat "$root/demo-service.pid")" 2>/dev/null || true; }
trap stop_service EXIT

field() { sed -n "s/.*\"$1\": \"\\([^\"]*\\)\".*/\\1/p" "$root/demo-account.json"; }
echo "demo launcher root: $root"
echo "demo accounts (user name / password / role):"
paste -d' ' <(field username) <(field password) <(field role) | sed 's|^\([^ ]*\) \([^ ]*\) |  \1 / \2 / |'
cd "$root"
"$here/build/orvane-launcher"
