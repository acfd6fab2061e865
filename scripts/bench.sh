#!/usr/bin/env bash
# Builds and runs the benchmark: back-end figures through the bridge harness and, when the window
# is built, the window beside a bare GTK + WebKitGTK page. Prints tables; writes JSON.
#   scripts/bench.sh            full sizes (several minutes)
#   scripts/bench.sh --quick    small sizes, under two minutes; keeps the benchmark working in CI
# Results: build/bench/results.json (ORVANE_BENCH_JSON overrides). Nothing here asserts on time.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$here/build}"
quick=()
for a in "$@"; do
  case "$a" in
    --quick) quick=(--quick) ;;
    *) echo "usage: scripts/bench.sh [--quick]" >&2; exit 2 ;;
  esac
done

"$here/scripts/build.sh" >/dev/null
out_dir="$build/bench"
mkdir -p "$out_dir"
json="${ORVANE_BENCH_JSON:-$out_dir/results.json}"

"$build/bench/orvane-backend-bench" "${quick[@]}" --harness "$build/tests/orvane-bridge-harness" \
  --json "$out_dir/backend.json"

parts=("$out_dir/backend.json")
if [[ -x "$build/bench/orvane-window-bench" ]]; then
  "$build/bench/orvane-window-bench" "${quick[@]}" --launcher "$build/orvane-launcher" \
    --launcher-automation "$build/tests/e2e/orvane-launcher-automation" --bare "$build/bench/orvane-bare-page" \
    --webdriver "$(command -v WebKitWebDriver)" --json "$out_dir/window.json"
  parts+=("$out_dir/window.json")
fi

# One JSON document holding every table of this run.
{
  printf '{"date": "%s", "command": "scripts/bench.sh%s", "tables": [' "$(date -u +%Y-%m-%dT%H:%M:%SZ)" \
    "${quick:+ --quick}"
  sep=""
  for p in "${parts[@]}"; do printf '%s' "$sep"; cat "$p"; sep=","; done
  printf ']}\n'
} >"$json"
echo "results: $json"
