#!/usr/bin/env bash
# Builds Timeweld and runs every test under Qt's offscreen platform.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$ROOT/scripts/deps.sh"
export QT_QPA_PLATFORM=offscreen
cd "$ROOT/build"
ctest --output-on-failure -j"$(nproc)" "$@"
