#!/usr/bin/env bash
# Builds everything, runs every test through CTest, in parallel, and checks that the C++ files
# are formatted with the repository's .clang-format.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
bash "$here/scripts/build.sh"
cd "$build"
status=0
ctest --output-on-failure -j "${VARDEON_JOBS:-$(nproc)}" "$@" || status=$?
bash "$here/scripts/check-format.sh" || status=1
exit "$status"
