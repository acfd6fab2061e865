#!/usr/bin/env bash
# The test phase of test-all.sh over trees that are already built: ctest and vitest, then the
# back-end tests under the sanitizers, every fuzz target for ORVANE_FUZZ_SECONDS (default 30), and the
# quick benchmark, which only has to keep working (it asserts nothing about time).
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
sanitize_build="${ORVANE_SANITIZE_BUILD_DIR:-$here/build-sanitize}"

status=0
echo "== back end and window tests (ctest)"
(cd "$here/build" && ctest --output-on-failure -j"$(nproc)") || status=1
echo "== page tests (vitest)"
(cd "$here/ui" && npx vitest run) || status=1

echo "== back-end tests under AddressSanitizer and UndefinedBehaviorSanitizer (ctest)"
# Reports go to files, so a finding in a program a test starts counts as well.
reports="$(mktemp -d)"
export ASAN_OPTIONS="detect_leaks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
(cd "$sanitize_build" && ctest --output-on-failure -j"$(nproc)") || status=1
if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer findings:"
  cat "$reports"/*
  status=1
else
  echo "sanitizer findings: 0"
fi
rm -rf "$reports"
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== fuzz targets (${ORVANE_FUZZ_SECONDS:-30}s each)"
"$here/scripts/fuzz.sh" "${ORVANE_FUZZ_SECONDS:-30}" || status=1

echo "== quick benchmark"
"$here/scripts/bench.sh" --quick || status=1
exit $status
