#!/usr/bin/env bash
# One save of a prescription page reaches the disk in the order that survives a power cut, and
# only then is it reported saved: the working ink synced after its last write, the new committed
# ink synced, renamed into place, the folder synced, the working file removed and the folder
# synced again, and after all of it the "SAVED" line. Traced with strace.
set -euo pipefail
child="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../../support/syscallorder.sh"
trace="$work/trace"

# No server address: the order stays on the tablet, as it does offline.
strace -f -y -qq -o "$work/trace" \
  -e trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,write \
  "$child" "$work/app" "" once 0 >"$work/out"
grep -q '^SAVED R0P0 ' "$work/out" || { echo "FAIL: the page was not saved" >&2; exit 1; }

folder="$work/app/data/prescriptionOrders"
# The working file is synced when it is made empty, before any ink: the sync that counts is the
# one after the last ink written to it.
step=$(last "write\\([0-9]+<$folder/R0P0\\.swbin>")
if [[ "$step" -eq 0 ]]; then
  echo "FAIL: no ink was written to the working file" >&2
  status=1
else
  echo "line $step: the last ink written to the working file"
fi
check "sync of the working ink" "$(sync_of '[0-9]+')$folder/R0P0\\.swbin>"
check "sync of the new committed ink" "$(sync_of '[0-9]+')$folder/R0P0\\.sbin\\.part>"
check "rename into place" "rename(at2?)?\\(.*$folder/R0P0\\.sbin\\.part\".*$folder/R0P0\\.sbin\""
check "sync of the folder" "$(sync_of '[0-9]+')$folder>"
check "removal of the working ink" "unlink(at)?\\(.*$folder/R0P0\\.swbin\""
check "sync of the folder" "$(sync_of '[0-9]+')$folder>"
check "the page reported saved" 'write\(1<[^>]*>, "SAVED R0P0 '
if [[ "$status" -ne 0 ]]; then
  echo "--- trace ---" >&2
  grep -E "R0P0|prescriptionOrders>|SAVED" "$work/trace" >&2 || true
fi
exit "$status"
