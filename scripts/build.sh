#!/usr/bin/env bash
# Configures and builds the launcher, the harness and the tests in build/.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$here/build}"
# Warnings are errors in CI only (CI=true).
werror=OFF
if [[ "${CI:-}" == true ]]; then werror=ON; fi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR="$werror" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
