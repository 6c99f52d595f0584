#!/usr/bin/env bash
# Configures the tree in build/ (or $VARDEON_BUILD_DIR) and builds the targets named as
# arguments, or everything (programs, tools, tests, benchmarks) without arguments.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
bash "$here/scripts/setup.sh"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$build" -j "${VARDEON_JOBS:-$(nproc)}" "${targets[@]}"
