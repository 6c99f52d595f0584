#!/usr/bin/env bash
# Builds everything, runs every test through CTest, in parallel, and checks that the C++ files
# are formatted with the repository's .clang-format. Then runs the tests of the sanitizer set
# (the CTest label "sanitize", see cmake/VardeonHelpers.cmake) a second time, built with the
# address and undefined-behaviour sanitizers in build-sanitize/ next to the build folder (or
# $VARDEON_SANITIZE_BUILD_DIR): any sanitizer report fails the run. VARDEON_SANITIZE_ALL=1 builds
# and runs every test there. VARDEON_SKIP_SANITIZERS=1 skips that second pass (quick local runs).
# Arguments go to ctest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
jobs="${VARDEON_JOBS:-$(nproc)}"
# Tests wait for the programs they start, for disks and for timers about half of their time (the
# normal pass on two cores: 618 s of CPU in 657 s with two tests at a time), so twice as many tests
# as cores run at once; VARDEON_TEST_JOBS sets another number.
test_jobs="${VARDEON_TEST_JOBS:-$((2 * jobs))}"
bash "$here/scripts/build.sh"
cd "$build"
status=0
ctest --output-on-failure -j "$test_jobs" "$@" || status=$?
bash "$here/scripts/check-format.sh" || status=1

if [[ "${VARDEON_SKIP_SANITIZERS:-0}" == 1 ]]; then
  echo "test: sanitizer pass skipped (VARDEON_SKIP_SANITIZERS=1)"
  exit "$status"
fi

# The sanitizer pass: the tests of the sanitizer set and the programs they start, -O1 (with
# VARDEON_SANITIZE_ALL=1 every test and program, not the benchmarks). The test environment
# (sanitizer-env.cmake, read by ctest) sends every report to sanitizer-reports/.
sanitize="${VARDEON_SANITIZE_BUILD_DIR:-$(dirname "$build")/build-sanitize}"
if [[ ! -f "$sanitize/build.ninja" ]]; then
  cmake -S "$here" -B "$sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDEON_SANITIZE=ON
fi
selection=(-L sanitize)
targets=(--target sanitize_tests)
if [[ "${VARDEON_SANITIZE_ALL:-0}" == 1 ]]; then
  selection=()
  targets=()
fi
cmake --build "$sanitize" -j "$jobs" "${targets[@]}"
reports="$sanitize/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
cd "$sanitize"
started=$SECONDS
ctest --output-on-failure -j "$test_jobs" "${selection[@]}" "$@" || status=$?
echo "test: sanitizer pass ran in $((SECONDS - started)) s"
shopt -s nullglob
found=("$reports"/*)
if ((${#found[@]})); then
  echo "test: ${#found[@]} sanitizer report(s):" >&2
  for report in "${found[@]}"; do
    echo "---- $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit "$status"
