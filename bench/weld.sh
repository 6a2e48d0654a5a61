#!/usr/bin/env bash
# Measures `timeweld-cli repair` (the weld) against `cp` of the same file on the same file system
# and a plain `mkvmerge -o` remux, on a recording of 2-4 GB with three holes made once and kept in
# the user's cache (BENCH_WELD_MINUTES minutes of 1280x720 at 8 Mbit/s, 40 by default). Prints the
# median wall times of BENCH_ROUNDS warm runs and of as many cold runs (the input dropped from the
# page cache first), the bytes each run wrote, the peak memory of the repair and of the analysis
# alone, and the ratios. Where it can, it does the same on a small XFS image with reflinks on a
# loop device, and says so when it cannot.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TIMEWELD_BUILD:-$ROOT/build}"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/timeweld-bench"
ROUNDS="${BENCH_ROUNDS:-5}"
MINUTES="${BENCH_WELD_MINUTES:-40}"
source "$ROOT/bench/common.sh"

need=()
[ -x /usr/bin/time ] || need+=(time)
command -v mkfs.xfs >/dev/null || need+=(xfsprogs)
if [ "${#need[@]}" -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get install -y -qq "${need[@]}" >&2 || true
fi
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target timeweld-cli -j"$(nproc)" >/dev/null
CLI="$BUILD/bin/timeweld-cli"

# MINUTES of large frames joined by stream copy, then written again by mkvmerge with three holes
# (3 s, 1 s and 5 s) put into every track's times.
make_holes() {
    local input="$CACHE/holes-$MINUTES.mkv"
    [ -f "$input" ] && return
    make_large
    local work
    work="$(mktemp -d "$CACHE/make.XXXXXX")"
    echo "Generating $input (once, a few minutes)..." >&2
    for _ in $(seq $(((MINUTES + 4) / 5))); do echo "file '$CACHE/large.mkv'"; done > "$work/list.txt"
    ffmpeg -v error -y -f concat -safe 0 -i "$work/list.txt" -t $((MINUTES * 60)) -c copy "$work/joined.mkv"
    local args=(-q -o "$work/holes.mkv")
    for track in 0 1; do
        mkvextract -q "$work/joined.mkv" timestamps_v2 "$track:$work/t$track.txt"
        awk -v third="$((MINUTES * 20000))" 'NR == 1 { print "# timestamp format v4"; next }
            { t = $1; if (t >= 600000) t += 3000; if (t >= third) t += 1000; if (t >= 2 * third) t += 5000; print t }' \
            "$work/t$track.txt" > "$work/s$track.txt"
        args+=(--timestamps "$track:$work/s$track.txt")
    done
    mkvmerge "${args[@]}" "$work/joined.mkv" || [ $? -eq 1 ]
    mv "$work/holes.mkv" "$input"
    rm -rf "$work"
}

mkdir -p "$CACHE"
make_holes
INPUT="$CACHE/holes-$MINUTES.mkv"
out="$(mktemp -d "$CACHE/run.XXXXXX")"
mnt=""
cleanup() {
    rm -rf "$out"
    if [ -n "$mnt" ]; then
        umount "$mnt" 2>/dev/null || true
        rm -rf "$mnt" "$CACHE/xfs.img"
    fi
}
trap cleanup EXIT

# The command of one program, writing into a folder.
command_of() {
    case "$1" in
        cp) echo "cp --reflink=never $2 $3/copy.mkv" ;;
        clone) echo "cp --reflink=always $2 $3/copy.mkv" ;;
        mkvmerge) echo "mkvmerge -q -o $3/remux.mkv $2" ;;
        repair) echo "$CLI repair $2 --save-folder $3 --temp $out/temp" ;;
        analyse) echo "$CLI analyse $2 --temp $out/temp" ;;
    esac
}

# Prints "seconds bytes-written peak-kilobytes" for one run, its output removed afterwards.
measure() {
    local dir="$3" start end written
    rm -rf "${dir:?}"/*
    sync
    start=${EPOCHREALTIME/,/.}
    # The shell that waits for the program holds its I/O counts once it has ended.
    written=$(bash -c '/usr/bin/time -f "%M" -o "$1" ${@:2} >/dev/null 2>&1 || exit 1; sync; awk "/^write_bytes/ { print \$2 }" /proc/$$/io' \
        _ "$out/rss" $(command_of "$1" "$2" "$dir"))
    end=${EPOCHREALTIME/,/.}
    echo "$(echo "$end - $start" | bc -l) $written $(cat "$out/rss")"
    rm -rf "${dir:?}"/*
}

# Runs every tool ROUNDS times on one file system, warm and cold; appends medians to $out/medians
# under the label given.
run_on() {
    local label="$1" file="$2" dir="$3" tools="$4"
    mkdir -p "$dir" "$out/temp"
    for tool in $tools; do : > "$out/$label.$tool.warm"; : > "$out/$label.$tool.cold"; done
    for round in $(seq "$ROUNDS"); do
        for tool in $tools; do
            cat "$file" > /dev/null
            measure "$tool" "$file" "$dir" >> "$out/$label.$tool.warm"
            evict "$file" || true
            measure "$tool" "$file" "$dir" >> "$out/$label.$tool.cold"
        done
        echo "$label: round $round of $ROUNDS done" >&2
    done
    for tool in $tools; do
        printf '%s %s %s %s %s %s\n' "$label" "$tool" \
            "$(cut -d' ' -f1 "$out/$label.$tool.warm" | median)" "$(cut -d' ' -f1 "$out/$label.$tool.cold" | median)" \
            "$(cut -d' ' -f2 "$out/$label.$tool.warm" | median)" "$(cut -d' ' -f3 "$out/$label.$tool.warm" | median)"
    done >> "$out/medians"
}

run_on disk "$INPUT" "$out/disk" "cp mkvmerge repair analyse"

reflink_note="reflink file system: none (no loop device or no mkfs.xfs here)"
if command -v mkfs.xfs >/dev/null; then
    size=$(( $(stat -c %s "$INPUT") * 5 / 2 / 1048576 + 512 ))
    truncate -s "${size}M" "$CACHE/xfs.img"
    mnt="$CACHE/xfs.mnt"
    mkdir -p "$mnt"
    if mkfs.xfs -q -f -m reflink=1 "$CACHE/xfs.img" && mount -o loop "$CACHE/xfs.img" "$mnt" 2>/dev/null; then
        cp "$INPUT" "$mnt/input.mkv"
        run_on xfs "$mnt/input.mkv" "$mnt/out" "cp clone repair analyse"
        reflink_note="reflink file system: an XFS image (reflink=1) on a loop device"
    else
        rm -rf "$mnt" "$CACHE/xfs.img"
        mnt=""
    fi
fi

awk -v file="$INPUT" -v bytes="$(stat -c %s "$INPUT")" -v rounds="$ROUNDS" -v note="$reflink_note" '
    { warm[$1, $2] = $3; cold[$1, $2] = $4; written[$1, $2] = $5; rss[$1, $2] = $6; seen[$1] = 1 }
    END {
        printf "%s (%.2f GB); medians of %d rounds; %s\n\n", file, bytes / 1e9, rounds, note
        printf "%-8s %-10s %10s %10s %16s %14s\n", "where", "program", "warm (s)", "cold (s)", "bytes written", "peak RSS (KiB)"
        split("disk:cp disk:mkvmerge disk:repair disk:analyse xfs:cp xfs:clone xfs:repair xfs:analyse", rows, " ")
        for (r = 1; r <= 8; ++r) {
            split(rows[r], k, ":")
            if ((k[1], k[2]) in warm)
                printf "%-8s %-10s %10.3f %10.3f %16.0f %14d\n", k[1], k[2], warm[k[1], k[2]], cold[k[1], k[2]], written[k[1], k[2]], rss[k[1], k[2]]
        }
        printf "\nrepair vs cp: warm %.2f, cold %.2f (target <= 1.3)\n", warm["disk", "repair"] / warm["disk", "cp"], cold["disk", "repair"] / cold["disk", "cp"]
        printf "repair vs mkvmerge -o: warm %.2f, cold %.2f (target <= 0.6)\n", warm["disk", "repair"] / warm["disk", "mkvmerge"], cold["disk", "repair"] / cold["disk", "mkvmerge"]
        # The window repairs a file it has analysed already: the repair less its own analysis.
        printf "after the analysis (repair - analyse) vs cp: warm %.2f, cold %.2f; vs mkvmerge -o: warm %.2f, cold %.2f\n",
            (warm["disk", "repair"] - warm["disk", "analyse"]) / warm["disk", "cp"], (cold["disk", "repair"] - cold["disk", "analyse"]) / cold["disk", "cp"],
            (warm["disk", "repair"] - warm["disk", "analyse"]) / warm["disk", "mkvmerge"], (cold["disk", "repair"] - cold["disk", "analyse"]) / cold["disk", "mkvmerge"]
        printf "repair peak memory vs the analysis alone: %.2f (target <= 1)\n", rss["disk", "repair"] / rss["disk", "analyse"]
        if (seen["xfs"]) {
            printf "reflink: repair vs cp: warm %.3f, cold %.3f (target <= 0.2); bytes written %.4f%% of the file (target <= 1%%)\n",
                warm["xfs", "repair"] / warm["xfs", "cp"], cold["xfs", "repair"] / cold["xfs", "cp"], 100 * written["xfs", "repair"] / bytes
            printf "reflink, after the analysis (repair - analyse) vs cp: warm %.3f, cold %.3f\n",
                (warm["xfs", "repair"] - warm["xfs", "analyse"]) / warm["xfs", "cp"], (cold["xfs", "repair"] - cold["xfs", "analyse"]) / cold["xfs", "cp"]
        }
    }' "$out/medians"
