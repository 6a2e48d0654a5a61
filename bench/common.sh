# shellcheck shell=bash
# Shared by the benchmarks (bench/run.sh, bench/ts.sh, bench/jobs.sh); sourced, with CACHE set.

# One hour of small frames (160x120 at 25 fps, 48 kHz AAC), by ffmpeg, made once: one minute
# encoded, then the same minute sixty times over by stream copy.
make_hour() {
    [ -f "$CACHE/hour.mkv" ] && return
    local work
    work="$(mktemp -d "$CACHE/make.XXXXXX")"
    echo "Generating $CACHE/hour.mkv (once)..." >&2
    ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=60 \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 \
        -c:v libx264 -preset ultrafast -g 250 -c:a aac -b:a 96k "$work/minute.mkv"
    for _ in $(seq 60); do echo "file '$work/minute.mkv'"; done > "$work/list.txt"
    ffmpeg -v error -y -f concat -safe 0 -i "$work/list.txt" -c copy "$work/hour.mkv"
    mv "$work/hour.mkv" "$CACHE/hour.mkv"
    rm -rf "$work"
}

# Five minutes of large frames (1280x720 at 25 fps, 8 Mbit/s, AAC), by mkvmerge, made once.
make_large() {
    [ -f "$CACHE/large.mkv" ] && return
    local work
    work="$(mktemp -d "$CACHE/make.XXXXXX")"
    echo "Generating $CACHE/large.mkv (once, a few minutes)..." >&2
    # Thirty seconds encoded at a constant 8 Mbit/s, ten times over, remuxed by mkvmerge.
    ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=30 \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 \
        -c:v libx264 -preset ultrafast -b:v 8M -minrate 8M -maxrate 8M -bufsize 8M -x264-params nal-hrd=cbr \
        -g 50 -c:a aac -b:a 128k "$work/part.mkv"
    for _ in $(seq 10); do echo "file '$work/part.mkv'"; done > "$work/list.txt"
    ffmpeg -v error -y -f concat -safe 0 -i "$work/list.txt" -c copy "$work/joined.mkv"
    mkvmerge -q -o "$work/large.mkv" "$work/joined.mkv"
    mv "$work/large.mkv" "$CACHE/large.mkv"
    rm -rf "$work"
}

# Drops one file from the page cache; says whether it worked (fincore finds no page of it).
evict() {
    python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
os.fsync(fd)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
os.close(fd)' "$1"
    if command -v fincore >/dev/null; then
        [ "$(fincore --bytes --noheadings --output RES "$1" | tr -d ' ')" = "0" ]
    fi
}

# Every benchmark reads its times from the shell's own clock, ${EPOCHREALTIME/,/.} (bash 5; the
# decimal comma of some locales made a point for bc): forking `date` at both ends of a measure
# would add another program's start to every time taken.

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
