#!/usr/bin/env bash
# Checks the C++ sources of src/, tests/, tools/ and bench/ against .clang-format with clang-format 14;
# scripts/test-all.sh runs it under CI=true.
#   scripts/check-format.sh          names each file that differs and fails if any does
#   scripts/check-format.sh --apply  rewrites those files in place
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
mode=(--dry-run -Werror)
case "${1:-}" in
  "") ;;
  --apply) mode=(-i) ;;
  *) echo "usage: scripts/check-format.sh [--apply]" >&2; exit 2 ;;
esac
cd "$here"
mapfile -t files < <(find src tests tools bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
clang-format-14 --style=file "${mode[@]}" "${files[@]}"
