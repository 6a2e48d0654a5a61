#!/usr/bin/env bash
# Times the script engine against CPython on the same three programs (integer loop, text
# concatenation, recursive calls), whole process each time, and prints the ratio of the medians
# of BENCH_ROUNDS runs (engine / python; at most 1.0 means at least as fast).
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${TIMEWELD_BUILD:-$ROOT/build}"
ROUNDS="${BENCH_ROUNDS:-5}"
PYTHON="${PYTHON:-python3}"

if [ ! -x "$BUILD/bin/timeweld-pascal" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target timeweld-pascal -j"$(nproc)" >/dev/null
RUNNER="$BUILD/bin/timeweld-pascal"

# Seconds taken by one run of the given command; its output must match the expected text.
measure() {
    local expected="$1"; shift
    local start end got
    start=$(date +%s.%N)
    got="$("$@")"
    end=$(date +%s.%N)
    if [ "$got" != "$expected" ]; then
        echo "unexpected output from $*: $got (expected $expected)" >&2
        exit 1
    fi
    echo "$end - $start" | bc -l
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

printf '%-8s %12s %12s %8s\n' "program" "engine (s)" "python (s)" "ratio"
for name in loop concat fib; do
    expected="$("$PYTHON" "$HERE/$name.py")"
    engine=(); python=()
    for _ in $(seq "$ROUNDS"); do
        engine+=("$(measure "$expected" "$RUNNER" "$HERE/$name.pas")")
        python+=("$(measure "$expected" "$PYTHON" "$HERE/$name.py")")
    done
    e="$(printf '%s\n' "${engine[@]}" | median)"
    p="$(printf '%s\n' "${python[@]}" | median)"
    printf '%-8s %12.3f %12.3f %8.3f\n' "$name" "$e" "$p" "$(echo "$e / $p" | bc -l)"
done
