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
cmake --build "$ROOT/build" -j"$(nproc)" >&2
