#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer build for SECONDS each (default 300) from its seed corpus
# in tests/fuzz/corpus/<target>/; fails when a target crashes. An input that crashed is kept in
# build-sanitize/fuzz-crashes/<target>/: add it to the seed corpus once the fault is mended.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-300}"
build="${ORVANE_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
"$here/scripts/build-sanitize.sh" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for exe in "$build"/tests/fuzz/orvane-fuzz-*; do
  target="${exe##*/orvane-fuzz-}"
  seeds="$here/tests/fuzz/corpus/$target"
  crashes="$build/fuzz-crashes/$target"
  mkdir -p "$work/$target" "$crashes"
  # New inputs go to the scratch folder only; the seed corpus in the repo is read, never written.
  if "$exe" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 -artifact_prefix="$crashes/" \
      "$work/$target" "$seeds" >"$work/$target.log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")"
    echo "fuzz $target: ${runs:-?} executions in ${seconds}s, no crash"
  else
    echo "fuzz $target: CRASH (input kept in $crashes)"
    tail -n 60 "$work/$target.log"
    status=1
  fi
done
exit $status
