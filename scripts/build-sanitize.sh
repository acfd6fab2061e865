#!/usr/bin/env bash
# Configures and builds the back end, its tests and the fuzz targets with clang 14, AddressSanitizer
# and UndefinedBehaviorSanitizer in build-sanitize/ (no window, no page, no tools).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
# Warnings are errors in CI only (CI=true).
werror=OFF
if [[ "${CI:-}" == true ]]; then werror=ON; fi
# -O1 with line tables only: a much cheaper build whose reports still name file and line.
CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR="$werror" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DORVANE_SANITIZE=ON -DORVANE_FUZZ=ON -DORVANE_BUILD_WINDOW=OFF -DORVANE_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
