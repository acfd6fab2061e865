#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"

status=0
echo "== back end and window tests (ctest)"
(cd "$here/build" && ctest --output-on-failure -j"$(nproc)") || status=1
echo "== page tests (vitest)"
(cd "$here/ui" && npx vitest run) || status=1
exit $status
