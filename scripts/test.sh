#!/usr/bin/env bash
# Builds everything and runs every test through CTest, in parallel.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
bash "$here/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "${VARDEON_JOBS:-$(nproc)}" "$@"
