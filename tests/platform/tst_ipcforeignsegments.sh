#!/usr/bin/env bash
# The updater channel's test, started as the test suite starts every test, passes while another
# program holds System V segments at the keys of the channel's key files, as the programs of other
# tests on one machine can. Started without a namespace of its own beside the same segments, the
# test fails: that shows they stand at its keys.
#   tst_ipcforeignsegments.sh <segment_holder program> <tst_ipcchannel program> <launcher command...>
set -euo pipefail
holder="$1"
channel_test="$2"
shift 2
launcher=("$@")

work="$(mktemp -d "${TMPDIR:-/tmp}/foreign.XXXXXX")"
export TMPDIR="$work"
holder_pid=""
trap '[[ -z "$holder_pid" ]] || kill "$holder_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

coproc HOLDER { exec "$holder" Vardeon VardeonUpdater VardeonPercent VardeonUpdaterPercent; }
holder_pid=$HOLDER_PID
said=""
read -r -t 30 said <&"${HOLDER[0]}" || true
[[ "$said" == held ]] || fail "the holder holds no segments: '$said'"

if "$channel_test" > "$work/beside.log" 2>&1; then
  fail "the channel's test passed beside the held segments: they do not stand at its keys"
fi
grep -q "Unable to create shared memory segment" "$work/beside.log" \
  || { cat "$work/beside.log" >&2; fail "the channel's test failed beside the held segments, but not on them"; }

"${launcher[@]}" "$channel_test" > "$work/own.log" 2>&1 \
  || { cat "$work/own.log" >&2; fail "the channel's test, started by the launcher, met the held segments"; }
echo "PASS: the held segments broke the test in the holder's namespace and not in its own"
