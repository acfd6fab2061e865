#!/usr/bin/env bash
# The test phase of test-all.sh over trees that are already built: ctest and vitest, then the
# back-end tests under the sanitizers, every fuzz target for ORVANE_FUZZ_SECONDS (default 30), and the
# quick benchmark, which only has to keep working (it asserts nothing about time). It ends, after the
# runners' own closing lines, with every skipped test and its reason and one line of counts.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
sanitize_build="${ORVANE_SANITIZE_BUILD_DIR:-$here/build-sanitize}"

# Each step that fails is named in the closing summary; the runners' results (JUnit, kept in
# build/test-results) give its skipped tests with their reasons and the counts.
failed=()
results="$here/build/test-results"
rm -rf "$results"
mkdir -p "$results"
echo "== back end and window tests (ctest)"
(cd "$here/build" && ctest --output-on-failure -j"$(nproc)" --output-junit "$results/ctest.xml") ||
  failed+=(--failed "ctest (build)")
echo "== page tests (vitest)"
(cd "$here/ui" && npx vitest run --reporter=default --reporter=junit --outputFile.junit="$results/vitest.xml") ||
  failed+=(--failed "vitest")

echo "== back-end tests under AddressSanitizer and UndefinedBehaviorSanitizer (ctest)"
# Reports go to files, so a finding in a program a test starts counts as well.
reports="$(mktemp -d)"
export ASAN_OPTIONS="detect_leaks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
(cd "$sanitize_build" && ctest --output-on-failure -j"$(nproc)" --output-junit "$results/ctest-sanitize.xml") ||
  failed+=(--failed "ctest (build-sanitize)")
if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer findings:"
  cat "$reports"/*
  failed+=(--failed "sanitizer findings")
else
  echo "sanitizer findings: 0"
fi
rm -rf "$reports"
unset ASAN_OPTIONS UBSAN_OPTIONS

echo "== fuzz targets (${ORVANE_FUZZ_SECONDS:-30}s each)"
"$here/scripts/fuzz.sh" "${ORVANE_FUZZ_SECONDS:-30}" || failed+=(--failed "fuzz targets")

echo "== quick benchmark"
"$here/scripts/bench.sh" --quick || failed+=(--failed "quick benchmark")

# After every runner's own closing lines: the skipped tests and one line of counts.
node "$here/scripts/test-summary.mjs" "${failed[@]+"${failed[@]}"}" "build=$results/ctest.xml" \
  "page=$results/vitest.xml" "build-sanitize=$results/ctest-sanitize.xml" || failed+=(--failed "summary")
((${#failed[@]} == 0))
