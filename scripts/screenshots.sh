#!/usr/bin/env bash
# Takes the screenshots of docs/screenshots/ from the built program under Xvfb: the report with
# its gap lengths and timeline, small and large, in English and French, the timelines before and
# after a repair, the menu, and the queue of a folder, under a dark GTK theme and at 1024x600. Needs xvfb, xdotool,
# x11-apps, imagemagick and, for the dark theme, qt6-gtk-platformtheme. ONLY="name..." takes
# only the screenshots named.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="$ROOT/docs/screenshots"
WORK="$(mktemp -d)"
mkdir -p "$OUT"
DISPLAY_NUMBER=:97
trap 'kill "$XVFB" 2>/dev/null || true; rm -rf "$WORK"' EXIT

Xvfb "$DISPLAY_NUMBER" -screen 0 1400x900x24 -nolisten tcp &
XVFB=$!
export DISPLAY="$DISPLAY_NUMBER" HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$HOME/Videos"
sleep 1

# Eight seconds of test picture with a 20 s jump at 3 s and a 30 s one at 6 s.
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=8 \
    -vf "setpts='PTS+if(gte(T,3),20/TB,0)+if(gte(T,6),30/TB,0)'" \
    -c:v libx264 -preset ultrafast -g 25 "$HOME/Videos/recording.mkv"

# A folder for the queue: three recordings with holes of their own, one whose sound goes on over a
# frozen picture, and one text file named as a recording.
mkdir -p "$HOME/Videos/batch"
for seconds in 1 2 3; do
    ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=8 -f lavfi -i sine=duration=8 \
        -filter_complex "[0:v]setpts='PTS+gte(T,3)*$seconds/TB'[v];[1:a]asetpts='PTS+gte(T,3)*$seconds/TB'[a]" \
        -map "[v]" -map "[a]" -c:v libx264 -preset ultrafast -c:a aac "$HOME/Videos/batch/concert part $seconds.mkv"
done
ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=8 -f lavfi -i sine=duration=8 \
    -vf "setpts='PTS+gte(T,3)*2/TB'" -c:v libx264 -preset ultrafast -c:a aac "$HOME/Videos/batch/still screen.mkv"
echo "not a video" > "$HOME/Videos/batch/notes.mkv"

# Runs the program with the switches given, sized, and saves the window as a PNG. SHOOT_ENV adds
# variables to the program's environment.
shoot() {
    local name="$1" lang="$2" width="$3" height="$4" keys="$5"
    shift 5
    if [ -n "${ONLY:-}" ] && [[ " $ONLY " != *" $name "* ]]; then
        return
    fi
    env ${SHOOT_ENV:-} LANGUAGE="" LC_ALL="$lang" LANG="$lang" "$ROOT/build/bin/timeweld" /pn "$@" >/dev/null 2>&1 &
    local pid=$!
    local window=""
    for _ in $(seq 50); do
        window="$(xdotool search --onlyvisible --name 'Timeweld [0-9]' 2>/dev/null | head -1 || true)"
        [ -n "$window" ] && break
        sleep 0.2
    done
    xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"
    sleep 3
    if [ -n "$keys" ]; then
        xdotool windowfocus --sync "$window" key $keys
        sleep 2
    fi
    xwd -root -silent | convert xwd:- "$WORK/root.png"
    # Without a compositor a popup menu reads black from the root: it is taken on its own.
    local popup
    for popup in $(xdotool search --onlyvisible --name '.*' 2>/dev/null || true); do
        [ "$popup" = "$window" ] && continue
        xwininfo -id "$popup" | grep -q 'Width: 1400' && continue
        local x y
        x="$(xwininfo -id "$popup" | sed -n 's/.*Absolute upper-left X: *//p')"
        y="$(xwininfo -id "$popup" | sed -n 's/.*Absolute upper-left Y: *//p')"
        xwd -id "$popup" -silent | convert xwd:- "$WORK/popup.png"
        convert "$WORK/root.png" "$WORK/popup.png" -geometry "+$x+$y" -composite "$WORK/root.png"
    done
    convert "$WORK/root.png" -crop "${width}x${height}+0+0" +repage -colors 128 "png8:$OUT/$name.png"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

file="/o=$HOME/Videos/recording.mkv"
shoot report_en_small en_US.UTF-8 707 480 "" "$file"
shoot report_fr_small fr_FR.UTF-8 707 480 "" "$file"
shoot report_en_large en_US.UTF-8 1200 760 "" "$file"
shoot report_fr_large fr_FR.UTF-8 1200 760 "" "$file"
shoot repaired_en_large en_US.UTF-8 1200 760 "" "$file" /sv="$WORK" /sf=0 /x
shoot repaired_fr_small fr_FR.UTF-8 707 480 "" "$file" /sv="$WORK" /sf=0 /x
shoot menu_en en_US.UTF-8 900 560 "alt+f" "$file"
shoot menu_fr fr_FR.UTF-8 900 560 "alt+o" "$file"
shoot report_en_1024x600 en_US.UTF-8 1024 600 "" "$file"
SHOOT_ENV="QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark" shoot report_en_dark en_US.UTF-8 1000 700 "" "$file"
SHOOT_ENV="QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark" shoot options_fr_dark fr_FR.UTF-8 1000 700 "F10" "$file"
shoot queue_en_1024x600 en_US.UTF-8 1024 600 "" "$HOME/Videos/batch"
SHOOT_ENV="QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark" shoot queue_en_dark en_US.UTF-8 1000 700 "" "$HOME/Videos/batch"
