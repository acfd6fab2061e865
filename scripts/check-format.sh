#!/usr/bin/env bash
# Checks the C++ sources of src/, tests/, tools/ and bench/ against .clang-format with clang-format 14,
# and the page in ui/ against its Prettier settings and its ESLint rules; scripts/test-all.sh runs it.
#   scripts/check-format.sh          names each file that differs and each lint finding; fails if there is any
#   scripts/check-format.sh --apply  rewrites the C++ and the page's files in place (the lint is not run)
#   scripts/check-format.sh --page   the page's two checks alone
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cpp=true
apply=false
case "${1:-}" in
  "") ;;
  --apply) apply=true ;;
  --page) cpp=false ;;
  *) echo "usage: scripts/check-format.sh [--apply | --page]" >&2; exit 2 ;;
esac
cd "$here"
status=0
if $cpp; then
  mode=(--dry-run -Werror)
  $apply && mode=(-i)
  mapfile -t files < <(find src tests tools bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
  clang-format-14 --style=file "${mode[@]}" "${files[@]}" || status=1
fi
# The page's tools are its pinned dev dependencies; scripts/install-deps.sh installs them.
if [[ ! -x ui/node_modules/.bin/prettier || ! -x ui/node_modules/.bin/eslint ]]; then
  echo "ui/node_modules lacks Prettier or ESLint: run scripts/install-deps.sh first" >&2
  exit 1
fi
cd ui
if $apply; then
  npm run --silent format || status=1
else
  npm run --silent format:check || status=1
  npm run --silent lint || status=1
fi
exit "$status"
