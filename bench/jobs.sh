#!/usr/bin/env bash
# Measures `timeweld-cli analyse --jobs N` against one file at a time, on two sets kept in the
# user's cache:
#   small/     200 small recordings (40 s of 160x120 at 25 fps with AAC, a 2 s gap at 20 s),
#              made by ffmpeg once and copied;
#   hour.mkv   one hour of small frames, as bench/run.sh makes it (made here when missing);
# and on both together. For each set it prints the median wall time of BENCH_ROUNDS warm runs with
# --jobs 1 and with --jobs N (N: BENCH_JOBS, else the number of cores), and their ratio. The
# program's start (some 0.05 s of loading libraries) is in every run, as a user meets it.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TIMEWELD_BUILD:-$ROOT/build}"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/timeweld-bench"
ROUNDS="${BENCH_ROUNDS:-9}"
JOBS="${BENCH_JOBS:-$(nproc)}"
SMALL=200
source "$ROOT/bench/common.sh"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target timeweld-cli -j"$(nproc)" >/dev/null
CLI="$BUILD/bin/timeweld-cli"

mkdir -p "$CACHE"
make_hour
if [ "$(find "$CACHE/small" -name 'rec*-40s.mkv' 2>/dev/null | wc -l)" -ne "$SMALL" ]; then
    echo "Generating $CACHE/small (once)..." >&2
    rm -rf "$CACHE/small"
    work="$(mktemp -d "$CACHE/make.XXXXXX")"
    ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=40 \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=40 \
        -filter_complex "[0:v]setpts='PTS+if(gte(T,20),2/TB,0)'[v];[1:a]asetpts='PTS+if(gte(T,20),2/TB,0)'[a]" \
        -map "[v]" -map "[a]" -c:v libx264 -preset ultrafast -crf 35 -g 50 -c:a aac -b:a 32k "$work/one.mkv"
    mkdir -p "$work/small"
    for i in $(seq -w "$SMALL"); do cp "$work/one.mkv" "$work/small/rec$i-40s.mkv"; done
    mv "$work/small" "$CACHE/small"
    rm -rf "$work"
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Seconds of one run of the analysis of the paths with --jobs $1; the timestamp files it leaves go.
run() {
    local jobs="$1" start end
    shift
    mkdir -m 700 "$out/temp"
    # The previous run's folders, written and removed, go to the disk now rather than during
    # this run's time.
    sync
    start=${EPOCHREALTIME/,/.}
    "$CLI" analyse --jobs "$jobs" --temp "$out/temp" "$@" >/dev/null
    end=${EPOCHREALTIME/,/.}
    rm -rf "$out/temp"
    echo "$end - $start" | bc -l
}

# Seconds of the small recordings shared out to $JOBS processes that run at once, one file at a
# time each: what this machine's cores give to analyses that share nothing, a measure of the
# machine to read --jobs against (the two cores of a virtual machine may be threads of one core
# of the host, which gives far less than twice one).
run_split() {
    local start end i
    mkdir -m 700 "$out/temp"
    for i in $(seq "$JOBS"); do mkdir -m 700 "$out/temp/$i"; done
    sync
    start=${EPOCHREALTIME/,/.}
    for i in $(seq "$JOBS"); do
        "$CLI" analyse --jobs 1 --temp "$out/temp/$i" "$out/split/$i" >/dev/null &
    done
    wait
    end=${EPOCHREALTIME/,/.}
    rm -rf "$out/temp"
    echo "$end - $start" | bc -l
}

# Prints "name one-at-a-time at-once ratio" for one set, the runs of both kinds taken in turn;
# with "split" first, the second kind is run_split.
measure() {
    local split=false name one many
    if [ "$1" = split ]; then split=true; shift; fi
    name="$1"
    shift
    run 1 "$@" >/dev/null
    : > "$out/one"; : > "$out/many"
    for _ in $(seq "$ROUNDS"); do
        run 1 "$@" >> "$out/one"
        if $split; then run_split >> "$out/many"; else run "$JOBS" "$@" >> "$out/many"; fi
    done
    one="$(median < "$out/one")"
    many="$(median < "$out/many")"
    printf '%-34s %12.3f %12.3f %8.2fx\n' "$name" "$one" "$many" "$(echo "$one / $many" | bc -l)"
}

# The small recordings dealt out to the processes of run_split, by links.
n=0
for file in "$CACHE"/small/*.mkv; do
    mkdir -p "$out/split/$((n % JOBS + 1))"
    ln -s "$file" "$out/split/$((n % JOBS + 1))/"
    n=$((n + 1))
done

printf 'files in %s; medians of %d warm rounds; %d cores\n' "$CACHE" "$ROUNDS" "$(nproc)"
printf '%-34s %12s %12s %9s\n' "" "--jobs 1 (s)" "--jobs $JOBS (s)" "speed-up"
measure "$SMALL small recordings" "$CACHE/small"
measure "hour.mkv" "$CACHE/hour.mkv"
measure "both together" "$CACHE/hour.mkv" "$CACHE/small"
printf '%-34s %12s %12s %9s\n' "" "--jobs 1 (s)" "$JOBS processes" ""
measure split "$SMALL small, $JOBS processes at once" "$CACHE/small"
echo "goal: the small recordings at least 1.6x faster with --jobs on 2 cores"
echo "(the last line reads the machine: the same files shared out to $JOBS separate processes)"
