#!/usr/bin/env bash
# Measures `timeweld-cli analyse` against a head-only walk (bench/headwalk.cpp: 4 KB read at
# each element head), mkvextract's timestamps_v2 and ffprobe's packet list, on two files
# generated once and kept in the user's cache:
#   hour.mkv   one hour of small frames (160x120 at 25 fps, 48 kHz AAC), by ffmpeg;
#   large.mkv  five minutes of large frames (1280x720 at 25 fps, 8 Mbit/s, AAC), by mkvmerge.
# For each file and program it prints the bytes read (every read and pread counted by strace),
# the median wall time and peak memory of BENCH_ROUNDS warm runs, and the median wall time of
# BENCH_ROUNDS cold runs, the file being dropped from the page cache before each of them.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TIMEWELD_BUILD:-$ROOT/build}"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/timeweld-bench"
ROUNDS="${BENCH_ROUNDS:-5}"
source "$ROOT/bench/common.sh"

need=()
[ -x /usr/bin/time ] || need+=(time)
command -v strace >/dev/null || need+=(strace)
if [ "${#need[@]}" -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get install -y -qq "${need[@]}" >&2
fi

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target timeweld-cli headwalk -j"$(nproc)" >/dev/null
CLI="$BUILD/bin/timeweld-cli"
WALK="$BUILD/bin/headwalk"

mkdir -p "$CACHE"
make_hour
make_large

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

cold_note="cold: the file is dropped from the page cache (posix_fadvise DONTNEED) before each run"
for file in "$CACHE/hour.mkv" "$CACHE/large.mkv"; do
    if ! evict "$file"; then
        cold_note="cold runs NOT cold: this machine keeps the file in its page cache"
    fi
done

# The command of one program on one file, as words.
command_of() {
    case "$1" in
        cli) echo "$CLI analyse $2 --temp $out" ;;
        walk) echo "$WALK $2" ;;
        mkvextract) echo "mkvextract $2 timestamps_v2 0:$out/x0.txt 1:$out/x1.txt" ;;
        ffprobe) echo "ffprobe -v error -show_entries packet=pts -of csv $2" ;;
    esac
}

# Bytes returned by every read of the program and its threads.
bytes_read() {
    # shellcheck disable=SC2046
    strace -f -qq -e trace=read,pread64,readv,preadv,preadv2 -o "$out/trace" $(command_of "$1" "$2") >/dev/null 2>&1
    awk '/= [0-9]+$/ { total += $NF } END { printf "%d\n", total }' "$out/trace"
}

# Prints "seconds peak-kilobytes" for one run.
measure() {
    local start end
    start=${EPOCHREALTIME/,/.}
    # shellcheck disable=SC2046
    /usr/bin/time -f "%M" -o "$out/rss" $(command_of "$1" "$2") >/dev/null 2>"$out/err" || { cat "$out/err" >&2; exit 1; }
    end=${EPOCHREALTIME/,/.}
    echo "$(echo "$end - $start" | bc -l) $(cat "$out/rss")"
}

tools="cli walk mkvextract ffprobe"
for file in "$CACHE/hour.mkv" "$CACHE/large.mkv"; do
    name="$(basename "$file" .mkv)"
    for tool in $tools; do
        : > "$out/$name.$tool.warm"; : > "$out/$name.$tool.cold"
        bytes_read "$tool" "$file" > "$out/$name.$tool.bytes"
    done
    for round in $(seq "$ROUNDS"); do
        for tool in $tools; do
            measure "$tool" "$file" >> "$out/$name.$tool.warm"
            evict "$file" || true
            measure "$tool" "$file" >> "$out/$name.$tool.cold"
        done
        echo "$name: round $round of $ROUNDS done" >&2
    done
    for tool in $tools; do
        printf '%s %s %s %s %s\n' "$name" "$tool" "$(cat "$out/$name.$tool.bytes")" \
            "$(cut -d' ' -f1 "$out/$name.$tool.warm" | median)" "$(cut -d' ' -f2 "$out/$name.$tool.warm" | median)"
        printf '%s %s.cold %s\n' "$name" "$tool" "$(cut -d' ' -f1 "$out/$name.$tool.cold" | median)"
    done >> "$out/medians"
done

awk -v cache="$CACHE" -v note="$cold_note" -v rounds="$ROUNDS" '
    $2 ~ /\.cold$/ { sub(/\.cold$/, "", $2); cold[$1, $2] = $3; next }
    { bytes[$1, $2] = $3; warm[$1, $2] = $4; rss[$1, $2] = $5 }
    END {
        split("cli walk mkvextract ffprobe", tools, " ")
        label["cli"] = "timeweld-cli analyse"; label["walk"] = "head-only walk (4 KB)"
        label["mkvextract"] = "mkvextract timestamps_v2"; label["ffprobe"] = "ffprobe packet=pts"
        printf "files in %s; medians of %d rounds; %s\n", cache, rounds, note
        split("hour large", names, " ")
        for (n = 1; n <= 2; ++n) {
            f = names[n]
            printf "\n%s.mkv\n", f
            printf "%-26s %14s %10s %10s %14s\n", "", "bytes read", "warm (s)", "cold (s)", "peak RSS (KiB)"
            for (t = 1; t <= 4; ++t) {
                k = tools[t]
                printf "%-26s %14d %10.3f %10.3f %14d\n", label[k], bytes[f, k], warm[f, k], cold[f, k], rss[f, k]
            }
        }
        printf "\nhour.mkv:  warm time vs mkvextract %.3f (target <= 0.5), peak memory vs mkvextract %.3f (target <= 1)\n",
            warm["hour", "cli"] / warm["hour", "mkvextract"], rss["hour", "cli"] / rss["hour", "mkvextract"]
        printf "large.mkv: bytes read vs head-only walk %.3f (target <= 1.5), cold time vs head-only walk %.3f (target <= 1.3)\n",
            bytes["large", "cli"] / bytes["large", "walk"], cold["large", "cli"] / cold["large", "walk"]
        printf "large.mkv: bytes read vs mkvextract %.3f, cold time vs mkvextract %.3f\n",
            bytes["large", "cli"] / bytes["large", "mkvextract"], cold["large", "cli"] / cold["large", "mkvextract"]
    }' "$out/medians"
