#!/usr/bin/env bash
# The run script's single-instance check with the real guard: while a Vardeon started otherwise
# holds the guard of a run's device, that run says so in one line, fails and starts nothing (nor
# builds); a guard left behind by a killed holder does not count, and the next holder gets it.
#   tst_runinstance.sh <vardeon-instance-check program> <guard_holder program> <source folder>
# The guard keeps its files in the program's runtime folder, run/vardeon of the device root: the
# holder and the check are given the run's device root, as the run gives it to its programs (and
# the test has a fresh temporary folder, where the run lock lies). No XDG_RUNTIME_DIR is given:
# the tablet's start has none.
set -euo pipefail
checker="$1"
holder="$2"
source "$3/scripts/vardeon-instance.sh"
build="$(cd "$(dirname "$checker")/../.." && pwd)"
[[ "$build/tools/instance-check/vardeon-instance-check" -ef "$checker" ]] || {
  echo "FAIL: the check program is not where scripts/run.sh looks for it: $checker" >&2
  exit 1
}

work="$(mktemp -d "${TMPDIR:-/tmp}/runinstance.XXXXXX")"
mkdir "$work/tmp"
export TMPDIR="$work/tmp"
unset XDG_RUNTIME_DIR VARDEON_DEVICE_ROOT
run="$work/other-clone/run"
device="$run/device"
holder_pid=""
trap '[[ -z "$holder_pid" ]] || kill -9 "$holder_pid" 2>/dev/null || true; VARDEON_DEVICE_ROOT="$device" "$checker" &> /dev/null || true; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Starts a holder (tests/shell/guard_holder); it holds the guard once it has said "claimed".
hold() {
  coproc HOLDER { VARDEON_DEVICE_ROOT="$device" exec "$holder"; }
  holder_pid=$HOLDER_PID
  local said=""
  read -r -t 30 said <&"${HOLDER[0]}" || true
  [[ "$said" == claimed ]] || fail "the holder did not get the guard: '$said'"
}

# The check as scripts/run.sh asks it, on the run's device.
check() {
  VARDEON_DEVICE_ROOT="$device" vardeon_instance_free "$checker"
}

# Nobody holds it: the check is silent and true.
said="$(check 2>&1)" || fail "a free guard was taken as held: $said"
[[ -z "$said" ]] || fail "a free guard was reported: $said"

# A Vardeon holds it: the check fails with one line; so does scripts/run.sh of that device,
# before it builds or starts anything.
hold
said="$(check 2>&1)" && fail "a held guard was taken as free"
[[ "$(printf '%s\n' "$said" | wc -l)" == 1 && "$said" == *"another Vardeon is running"* ]] ||
  fail "unexpected message: $said"
status=0
said="$(VARDEON_BUILD_DIR="$build" VARDEON_RUN_DIR="$run" timeout 60 bash "$3/scripts/run.sh" 2>&1)" || status=$?
((status != 0)) || fail "scripts/run.sh ended with 0 while another Vardeon ran: $said"
[[ "$(printf '%s\n' "$said" | wc -l)" == 1 && "$said" == *"another Vardeon is running"* ]] ||
  fail "scripts/run.sh said more or other than one line: $said"
# Only the run lock and the runtime folder that the holder and the checks use.
started="$(cd "$run" && find . -mindepth 1 ! -name run.lock ! -path ./device ! -path ./device/run ! -path './device/run/vardeon*')"
[[ -z "$started" ]] || fail "scripts/run.sh started something: $started"
kill -0 "$holder_pid" || fail "the holder ended"

# The holder is killed: its guard stays behind (its key file with it), and does not count.
kill -9 "$holder_pid"
wait "$holder_pid" 2>/dev/null || true
holder_pid=""
ls "$device/run/vardeon/vardeon-guard"/qipc_sharedmemory_* > /dev/null 2>&1 || fail "the killed holder left no guard behind"
said="$(check 2>&1)" || fail "a killed holder's guard was taken as held: $said"
[[ -z "$said" ]] || fail "a killed holder's guard was reported: $said"
hold
exec {HOLDER[1]}>&-
wait "$holder_pid" || fail "the holder did not end cleanly"
holder_pid=""
echo "PASS"
