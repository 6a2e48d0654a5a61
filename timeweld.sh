#!/usr/bin/env bash
# Builds Timeweld when needed, then runs it with the given switches.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
# Only the program is built, quietly: the tests are test.sh's.
TIMEWELD_BUILD_TARGETS="timeweld" TIMEWELD_QUIET_BUILD=1 source "$ROOT/scripts/deps.sh"
exec "$ROOT/build/bin/timeweld" "$@"
