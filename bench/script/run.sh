#!/usr/bin/env bash
# Times the script engine against CPython on the same programs (integer loop, text concatenation,
# recursive calls, a quicksort through procedure calls), whole process each time, and prints the
# medians of BENCH_ROUNDS runs and their ratio (engine / python; at most 1.0 means at least as
# fast). The same programs compiled by Free Pascal (fpc -O2) give the floor, where fpc is
# installed.
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"
BUILD="${TIMEWELD_BUILD:-$ROOT/build}"
ROUNDS="${BENCH_ROUNDS:-5}"
PROGRAMS=(loop concat fib sort)

if [ ! -x "$BUILD/bin/timeweld-pascal" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target timeweld-pascal -j"$(nproc)" >/dev/null
RUNNER="$BUILD/bin/timeweld-pascal"

# A python3 on PATH may be a version manager's shim that starts another program first; the
# interpreter itself is timed.
PYTHON="${PYTHON:-python3}"
PYTHON="$("$PYTHON" -c 'import sys; print(sys.executable)')"
if [ ! -x "$PYTHON" ]; then
    echo "no python interpreter found" >&2
    exit 1
fi
echo "python: $PYTHON ($("$PYTHON" -c 'import platform; print(platform.python_version())'))"

FPC_DIR=""
if command -v fpc >/dev/null 2>&1; then
    FPC_DIR="$(mktemp -d)"
    trap 'rm -rf "$FPC_DIR"' EXIT
    for name in "${PROGRAMS[@]}"; do
        fpc -O2 -Mdelphi -v0 -FE"$FPC_DIR" "$HERE/$name.pas" >/dev/null
    done
    echo "floor: $(fpc -iW 2>/dev/null | head -n 1 | sed 's/^/fpc /') -O2"
fi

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

printf '%-8s %12s %12s %8s %10s\n' "program" "engine (s)" "python (s)" "ratio" "fpc (s)"
for name in "${PROGRAMS[@]}"; do
    expected="$("$PYTHON" "$HERE/$name.py")"
    engine=(); python=(); native=()
    for _ in $(seq "$ROUNDS"); do
        engine+=("$(measure "$expected" "$RUNNER" "$HERE/$name.pas")")
        python+=("$(measure "$expected" "$PYTHON" "$HERE/$name.py")")
        if [ -n "$FPC_DIR" ]; then
            native+=("$(measure "$expected" "$FPC_DIR/$name")")
        fi
    done
    e="$(printf '%s\n' "${engine[@]}" | median)"
    p="$(printf '%s\n' "${python[@]}" | median)"
    f="-"
    if [ -n "$FPC_DIR" ]; then
        f="$(printf '%.3f' "$(printf '%s\n' "${native[@]}" | median)")"
    fi
    printf '%-8s %12.3f %12.3f %8.3f %10s\n' "$name" "$e" "$p" "$(echo "$e / $p" | bc -l)" "$f"
done
