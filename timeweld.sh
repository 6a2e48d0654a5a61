#!/usr/bin/env bash
# Builds Timeweld when needed, then runs it with the given switches.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/scripts/deps.sh"
exec "$ROOT/build/bin/timeweld" "$@"
