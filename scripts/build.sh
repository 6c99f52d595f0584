#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (or $VARDEON_BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
bash "$here/scripts/setup.sh"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "${VARDEON_JOBS:-$(nproc)}"
