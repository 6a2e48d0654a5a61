#!/usr/bin/env bash
# Measures the transport stream walk (bench/tswalk.cpp) on large.ts, five minutes of 720p at
# 8 Mbit/s: bench/run.sh's large.mkv copied into MPEG-TS by ffmpeg, made once in the user's
# cache. Prints the median wall time of BENCH_ROUNDS runs of each program:
#   warm (the file in the page cache): the walk, mkvmerge's conversion of the file to Matroska
#   and ffprobe's packet list;
#   cold (the file dropped from the page cache before each run): the walk and dd bs=1M;
# and the walk's time against each of them. The walk is also timed inside the program (tswalk
# prints it), without the start of a Qt program.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${TIMEWELD_BUILD:-$ROOT/build}"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/timeweld-bench"
ROUNDS="${BENCH_ROUNDS:-5}"
source "$ROOT/bench/common.sh"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target tswalk -j"$(nproc)" >/dev/null
WALK="$BUILD/bin/tswalk"

mkdir -p "$CACHE"
make_large
FILE="$CACHE/large.ts"
if [ ! -f "$FILE" ]; then
    ffmpeg -v error -y -i "$CACHE/large.mkv" -c copy -f mpegts "$FILE.part"
    mv "$FILE.part" "$FILE"
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

cold_note="cold: the file is dropped from the page cache (posix_fadvise DONTNEED) before each run"
evict "$FILE" || cold_note="cold runs NOT cold: this machine keeps the file in its page cache"

command_of() {
    case "$1" in
        walk) echo "$WALK $FILE" ;;
        mkvmerge) echo "mkvmerge -q -o $out/large.mkv $FILE" ;;
        ffprobe) echo "ffprobe -v error -show_entries packet=pts_time -of csv $FILE" ;;
        dd) echo "dd if=$FILE of=/dev/null bs=1M status=none" ;;
    esac
}

# Wall seconds of one run; for "inside", the walk's own time, without starting the program.
measure() {
    if [ "$1" = inside ]; then
        "$WALK" "$FILE" | awk '/^walk:/ { print $2 }'
        return
    fi
    local start end
    start=${EPOCHREALTIME/,/.}
    # shellcheck disable=SC2046,SC2091
    $(command_of "$1") >/dev/null 2>"$out/err" || { cat "$out/err" >&2; exit 1; }
    end=${EPOCHREALTIME/,/.}
    rm -f "$out/large.mkv"
    echo "$end - $start" | bc -l
}

"$WALK" "$FILE" > "$out/walked"
for round in $(seq "$ROUNDS"); do
    cat "$FILE" > /dev/null
    for tool in walk inside mkvmerge ffprobe; do
        measure "$tool" >> "$out/$tool.warm"
    done
    for tool in walk inside dd; do
        evict "$FILE" || true
        measure "$tool" >> "$out/$tool.cold"
    done
    echo "round $round of $ROUNDS done" >&2
done

walk=$(median < "$out/walk.warm")
inside=$(median < "$out/inside.warm")
mkvmerge=$(median < "$out/mkvmerge.warm")
ffprobe=$(median < "$out/ffprobe.warm")
walkCold=$(median < "$out/walk.cold")
insideCold=$(median < "$out/inside.cold")
dd=$(median < "$out/dd.cold")
size=$(stat -c %s "$FILE")
echo "$FILE: $size bytes, $(grep -E '^(packets|frames):' "$out/walked" | tr '\n' ' ')"
echo "medians of $ROUNDS rounds; $cold_note"
printf '%-34s %10s\n' "" "seconds"
printf '%-34s %10.3f\n' "walk, warm" "$walk"
printf '%-34s %10.3f  (%.2f GB/s)\n' "walk, warm, inside the program" "$inside" "$(echo "$size / $inside / 1000000000" | bc -l)"
printf '%-34s %10.3f\n' "mkvmerge to Matroska, warm" "$mkvmerge" "ffprobe packet=pts_time, warm" "$ffprobe" \
    "walk, cold" "$walkCold" "walk, cold, inside the program" "$insideCold" "dd bs=1M, cold" "$dd"
printf 'walk vs mkvmerge, warm  %.3f (target <= 0.15)\n' "$(echo "$walk / $mkvmerge" | bc -l)"
printf 'walk vs ffprobe, warm   %.3f (target <= 0.5)\n' "$(echo "$walk / $ffprobe" | bc -l)"
printf 'walk vs dd, cold        %.3f (target <= 1.2; %.3f inside the program)\n' \
    "$(echo "$walkCold / $dd" | bc -l)" "$(echo "$insideCold / $dd" | bc -l)"
