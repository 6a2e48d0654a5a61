#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when some are missing,
# then configures and builds into build/. Sourced by timeweld.sh and test.sh.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PACKAGES=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev
          qt6-translations-l10n qt6-tools-dev qt6-l10n-tools libgl-dev mkvtoolnix ffmpeg
          fonts-liberation dbus xvfb xauth fpc desktop-file-utils appstream dpkg-dev file strace)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    echo "Installing: ${missing[*]}" >&2
    $SUDO apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# A compiler cache, where the machine has one, makes rebuilds of unchanged sources instant, also
# across several checkouts of the tree.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
fi
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE="${TIMEWELD_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" >/dev/null

# TIMEWELD_BUILD_TARGETS limits the build to some targets (all of them by default).
# TIMEWELD_QUIET_BUILD=1 keeps the build's output in build/last-build.log: nothing is printed
# when the tree is up to date, one line of progress while it builds, the errors when it fails.
build_args=(--build "$ROOT/build" -j"$(nproc)")
for target in ${TIMEWELD_BUILD_TARGETS:-}; do
    build_args+=(--target "$target")
done
if [ "${TIMEWELD_QUIET_BUILD:-0}" != 1 ]; then
    cmake "${build_args[@]}" >&2
else
    log="$ROOT/build/last-build.log"
    : >"$log"
    status=0
    progress=0
    while IFS= read -r line; do
        if [[ $line =~ ^__build_status\ ([0-9]+)$ ]]; then
            status=${BASH_REMATCH[1]}
            continue
        fi
        printf '%s\n' "$line" >>"$log"
        if [[ $line =~ ^\[\ *([0-9]+)%\]\ (Building|Linking) ]]; then
            if [ -t 2 ]; then
                printf '\rBuilding Timeweld: %s%%' "${BASH_REMATCH[1]}" >&2
            elif [ "$progress" = 0 ]; then
                printf 'Building Timeweld...' >&2
            fi
            progress=1
        fi
    done < <(built=0; cmake "${build_args[@]}" 2>&1 </dev/null || built=$?; echo "__build_status $built")
    [ "$progress" = 1 ] && printf '\n' >&2
    if [ "$status" != 0 ]; then
        grep -vE '^\[ *[0-9]+%\] |^gmake(\[[0-9]+\])?: \*\*\* .*Error|^gmake(\[[0-9]+\])?: (Entering|Leaving)' "$log" >&2 || true
        echo "The build failed; its whole output is in $log" >&2
        exit "$status"
    fi
fi
