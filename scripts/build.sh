#!/usr/bin/env bash
# Configures the tree in build/ (or $VARDEON_BUILD_DIR) and builds the targets named as
# arguments, or everything (programs, tools, tests, benchmarks) without arguments.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
bash "$here/scripts/setup.sh"
# VARDEON_DEBUG_INFO=OFF builds without debug information (quicker; CI does so), =ON with it (the
# default of a new build folder); set, it also switches an existing build folder.
options=()
if [[ -n "${VARDEON_DEBUG_INFO:-}" ]]; then
  options+=(-DVARDEON_DEBUG_INFO="$VARDEON_DEBUG_INFO")
fi
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
elif ((${#options[@]})); then
  cmake -S "$here" -B "$build" "${options[@]}" >/dev/null
fi
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$build" -j "${VARDEON_JOBS:-$(nproc)}" "${targets[@]}"
