#!/usr/bin/env bash
# A statistic written through the statistics store reaches the disk in the order that survives a
# power cut before the store reports it written: the new file's data synced, the file renamed over
# the old one, and then the folder synced, so that the rename itself is on the disk. Traced with
# strace.
set -euo pipefail
probe="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/syscallorder.sh"
trace="$work/trace"

folder="$work/conf"
mkdir -p "$folder"
strace -f -y -qq -o "$work/trace" \
  -e trace=fsync,fdatasync,rename,renameat,renameat2,write \
  "$probe" "$folder" >"$work/out"
grep -qx 'STORED' "$work/out" || { echo "FAIL: the probe did not finish" >&2; exit 1; }
grep -qx 'LOGIN_ATTEMPTS=2' "$folder/Vardeon_stats.ini" \
  || { echo "FAIL: the file does not hold the new value" >&2; exit 1; }

check "the replacement starting" 'write\(1<[^>]*>, "REPLACING'
check "the new value written" 'write\([0-9]+<[^>]*>(\(deleted\))?, ".*LOGIN_ATTEMPTS=2'
# The file written may have no name yet (O_TMPFILE): its sync is the one of the same descriptor.
fd=$(sed -n "${step}p" "$work/trace" | sed -E 's/.*write\(([0-9]+)<.*/\1/')
check "sync of the new file" "$(sync_of "$fd")$folder/"
check "rename over the old file" "rename(at2?)?\\(.*$folder/Vardeon_stats\\.ini[^\"]+\".*$folder/Vardeon_stats\\.ini\""
check "sync of the folder" "$(sync_of '[0-9]+')$folder>"
check "the write returning" 'write\(1<[^>]*>, "STORED'
if [[ "$status" -ne 0 ]]; then
  echo "--- trace ---" >&2
  cat "$work/trace" >&2
fi
exit "$status"
