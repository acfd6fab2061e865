#!/usr/bin/env bash
# Installs what is missing, builds the launcher, starts the demo web service on 127.0.0.1 with a
# demo launcher root and opens the launcher there. Sign in as "demo" with the password "orvane-demo".
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"

root="$("$here/tools/demo-service/start-demo.sh" --root "$here/.demo/root" | tail -n1)"
stop_service() { kill "$(cat "$root/demo-service.pid")" 2>/dev/null || true; }
trap stop_service EXIT

echo "demo launcher root: $root"
cd "$root"
"$here/build/orvane-launcher"
