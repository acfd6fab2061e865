#!/usr/bin/env bash
# Installs what is missing, builds everything (and the sanitizer tree) and runs every test suite.
# Under CI=true it also checks the C++ and page formats and the page's lint, and builds with warnings
# as errors; elsewhere the page's checks only report.
# The tests run in a network namespace that has only the loopback interface when the machine
# allows one, so a stray connection fails at once instead of leaving the machine.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
# Under CI alone: the format and lint checks fail the run here, and warnings are errors in build.sh
# and build-sanitize.sh, so a user's newer compiler never fails this script for a warning.
if [[ "${CI:-}" == true ]]; then
  echo "== format (clang-format 14, Prettier) and the page's lint (ESLint)"
  "$here/scripts/check-format.sh"
else
  # Elsewhere the page's checks only report; their tools are pinned, so they find what CI finds.
  echo "== the page's format and lint (Prettier, ESLint): reported here, failing only under CI=true"
  "$here/scripts/check-format.sh" --page || echo "== the page's format or lint differs (above); under CI=true this fails"
fi
# The window tests must be built and run here, not left out for a missing program.
"$here/scripts/build.sh" -DORVANE_REQUIRE_WINDOW_TESTS=ON
echo "== sanitizer and fuzz build (build-sanitize)"
"$here/scripts/build-sanitize.sh" >/dev/null

if [[ $(id -u) -eq 0 ]] && unshare -n sh -c 'ip link set lo up' 2>/dev/null; then
  echo "== test phase in a network namespace with only the loopback interface"
  exec unshare -n sh -c 'ip link set lo up && exec "$0"' "$here/scripts/test-phase.sh"
fi
# A user has one inside a user namespace of its own: root there only to bring up the loopback
# interface, then mapped back to itself, so the tests see the user they run as. No other user's id
# is mapped there (files of others show as nobody's, an access list names no other user).
if [[ $(id -u) -ne 0 ]] &&
  unshare -rn sh -c 'ip link set lo up && exec unshare --map-user="$0" --map-group="$1" true' "$(id -u)" "$(id -g)" 2>/dev/null; then
  echo "== test phase in a network namespace with only the loopback interface (in a user namespace)"
  exec unshare -rn sh -c 'ip link set lo up && exec unshare --map-user="$1" --map-group="$2" "$0"' \
    "$here/scripts/test-phase.sh" "$(id -u)" "$(id -g)"
fi
echo "== test phase on the machine's network (no network namespace available here)"
exec "$here/scripts/test-phase.sh"
