#!/usr/bin/env bash
# Times `timeweld-cli analyse` against mkvextract's timestamps_v2 and ffprobe's packet list on a
# one-hour file (160x120 at 25 fps, 48 kHz AAC), generated once and kept in the user's cache.
# Each round runs the three programs in turn; the medians of BENCH_ROUNDS rounds are compared.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TIMEWELD_BUILD:-$ROOT/build}"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/timeweld-bench"
ROUNDS="${BENCH_ROUNDS:-5}"
FILE="$CACHE/hour.mkv"

if [ ! -x /usr/bin/time ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get install -y -qq time >&2
fi

if [ ! -x "$BUILD/bin/timeweld-cli" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target timeweld-cli -j"$(nproc)" >/dev/null
CLI="$BUILD/bin/timeweld-cli"

if [ ! -f "$FILE" ]; then
    mkdir -p "$CACHE"
    work="$(mktemp -d "$CACHE/make.XXXXXX")"
    echo "Generating $FILE (once)..." >&2
    # One minute encoded, then the same minute sixty times over by stream copy.
    ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=60 \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 \
        -c:v libx264 -preset ultrafast -g 250 -c:a aac -b:a 96k "$work/minute.mkv"
    for _ in $(seq 60); do echo "file '$work/minute.mkv'"; done > "$work/list.txt"
    ffmpeg -v error -y -f concat -safe 0 -i "$work/list.txt" -c copy "$work/hour.mkv"
    mv "$work/hour.mkv" "$FILE"
    rm -rf "$work"
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Prints "seconds peak-kilobytes" for one run of the given command.
measure() {
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f "%M" -o "$out/rss" "$@" >/dev/null 2>"$out/err" || { cat "$out/err" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$(echo "$end - $start" | bc -l) $(cat "$out/rss")"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

: > "$out/cli"; : > "$out/mkvextract"; : > "$out/ffprobe"
for round in $(seq "$ROUNDS"); do
    measure "$CLI" analyse "$FILE" --temp "$out" >> "$out/cli"
    measure mkvextract "$FILE" timestamps_v2 "0:$out/x0.txt" "1:$out/x1.txt" >> "$out/mkvextract"
    measure ffprobe -v error -show_entries packet=pts -of csv "$FILE" >> "$out/ffprobe"
    echo "round $round of $ROUNDS done" >&2
done

for tool in cli mkvextract ffprobe; do
    printf '%s %s %s\n' "$tool" "$(cut -d' ' -f1 "$out/$tool" | median)" "$(cut -d' ' -f2 "$out/$tool" | median)"
done > "$out/medians"

awk -v file="$FILE" '
    { time[$1] = $2; rss[$1] = $3 }
    END {
        printf "file: %s\n", file
        printf "%-24s %10s %14s\n", "median of each", "time (s)", "peak RSS (KiB)"
        printf "%-24s %10.3f %14d\n", "timeweld-cli analyse", time["cli"], rss["cli"]
        printf "%-24s %10.3f %14d\n", "mkvextract timestamps_v2", time["mkvextract"], rss["mkvextract"]
        printf "%-24s %10.3f %14d\n", "ffprobe packet=pts", time["ffprobe"], rss["ffprobe"]
        printf "time ratio vs mkvextract: %.3f (target <= 0.5)\n", time["cli"] / time["mkvextract"]
        printf "time ratio vs ffprobe:    %.3f\n", time["cli"] / time["ffprobe"]
        printf "peak memory ratio vs mkvextract: %.3f (target <= 1)\n", rss["cli"] / rss["mkvextract"]
        printf "peak memory ratio vs ffprobe:    %.3f\n", rss["cli"] / rss["ffprobe"]
    }' "$out/medians"
