#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in build-fuzz/ (or $VARDEON_FUZZ_BUILD_DIR) and runs each for FUZZ_SECONDS
# (default 60), at most FUZZ_JOBS (default 2) at once. Not part of CI.
#
#   scripts/fuzz.sh                 every target
#   scripts/fuzz.sh httprequest     the named targets only
#
# The committed seed inputs (fuzz/corpus/<target>) are only read: what a run adds to the corpus
# stays in <build>/corpus/<target>, and a crashing, leaking or hanging input is written to
# <build>/findings/<target>/ with the run's output in <build>/logs/<target>.log. To keep a
# fixed finding fixed, copy its input into fuzz/regressions/<target>/: the normal build's test
# tst_fuzz_<target> replays it. The exit status is 1 when any target had a finding.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-2}"
all=(inkpoints replies settings httprequest template status wifi commandarchive commandqueue orderreplies
  printreply pageink encryptedfile)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz: unknown target $t (known: ${all[*]})" >&2; exit 2; }
done

# The libFuzzer runtime comes with clang's runtime package, which only fuzzing needs: it is
# checked (and installed when missing) here rather than by scripts/setup.sh.
bash "$here/scripts/setup.sh"
if ! command -v clang++ >/dev/null 2>&1 \
  || [[ ! -f "$(clang++ -print-runtime-dir)/libclang_rt.fuzzer-x86_64.a" ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "fuzz: clang and its libFuzzer runtime are missing: install clang libclang-rt-dev as root" >&2
    exit 1
  fi
  echo "fuzz: installing clang and its runtime (libFuzzer)"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
fi

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVARDEON_FUZZ=ON -DBUILD_TESTING=OFF
fi
build_targets=()
for t in "${targets[@]}"; do
  build_targets+=(--target "fuzz_$t")
done
cmake --build "$build" -j "${VARDEON_JOBS:-3}" "${build_targets[@]}"

# Per target: the longest input worth trying (a little above the limits the target reaches)
# and anything else its runs need.
options_for() {
  case "$1" in
    httprequest) echo "-max_len=20000" ;; # the target's limits: 4000 bytes, multipart 16000
    template) echo "-max_len=4096" ;;
    settings) echo "-max_len=8192" ;;
    # Qt's JSON parser leaks on some replies (see fuzz/lsan.supp), and its frames can only be told
    # apart with the slow unwinder: leaks are looked for in a second pass over the corpus.
    replies) echo "-max_len=65536 -detect_leaks=0" ;; # and ASAN_OPTIONS detect_leaks=0, below
    commandqueue | orderreplies | printreply | pageink | encryptedfile) echo "-max_len=16384 -detect_leaks=0" ;;
    status | wifi | commandarchive) echo "-max_len=8192" ;;
    *) echo "-max_len=65536" ;;
  esac
}
leak_pass_targets=" replies commandqueue orderreplies printreply pageink encryptedfile "

run_target() {
  local t="$1"
  local corpus="$build/corpus/$t" findings="$build/findings/$t" log="$build/logs/$t.log"
  mkdir -p "$corpus" "$findings" "$build/logs"
  local status=0 asan="${ASAN_OPTIONS:-}"
  [[ "$leak_pass_targets" == *" $t "* ]] && asan="detect_leaks=0${asan:+:$asan}"
  # shellcheck disable=SC2046
  ASAN_OPTIONS="$asan" "$build/fuzz/fuzz_$t" $(options_for "$t") -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" "$here/fuzz/corpus/$t" >"$log" 2>&1 \
    || status=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || echo "?")
  if ((status == 0)) && [[ "$leak_pass_targets" == *" $t "* ]]; then
    # Every corpus input once more, with leak detection and full allocation stacks.
    ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" "$build/fuzz/fuzz_$t" -runs=0 \
      -max_len=65536 -timeout=60 -artifact_prefix="$findings/" "$corpus" "$here/fuzz/corpus/$t" \
      >>"$log" 2>&1 || status=$?
  fi
  if ((status == 0)); then
    echo "fuzz: $t: no finding in ${seconds} s ($runs inputs)"
  else
    echo "fuzz: $t: FINDING (exit $status) after $runs inputs; input in $findings/, output in $log"
    grep -m 3 -E '^==[0-9]+==ERROR|SUMMARY|runtime error|deadly signal|timeout' "$log" | sed 's/^/    /' || true
  fi
  return "$status"
}

# The targets' scratch files (settings written with fsync, cache files) on a memory file
# system when there is one: the disk would set the pace otherwise.
scratch_parent=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch_parent=/dev/shm
TMPDIR="$(mktemp -d "$scratch_parent/vardeon-fuzz.XXXXXX")"
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

# Memory that libraries keep for the life of the process is not a finding.
export LSAN_OPTIONS="suppressions=$here/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

failed=0
running=0
for t in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
