#!/usr/bin/env bash
# One save of a prescription page reaches the disk in the order that survives a power cut, and
# only then is it reported saved: the working ink synced, the new committed ink synced, renamed
# into place, the folder synced, the working file removed and the folder synced again, and
# after all of it the "SAVED" line. Traced with strace.
set -euo pipefail
child="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The leak check of an instrumented build stops the process's threads with ptrace, which a
# process already traced cannot do: it is left out here.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi

# No server address: the order stays on the tablet, as it does offline.
strace -f -y -qq -o "$work/trace" \
  -e trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,write \
  "$child" "$work/app" "" once 0 >"$work/out"
grep -q '^SAVED R0P0 ' "$work/out" || { echo "FAIL: the page was not saved" >&2; exit 1; }

folder="$work/app/data/prescriptionOrders"
# The line number of the first call matching $2 after line $1 (0 when there is none).
after() {
  awk -v from="$1" -v pattern="$2" 'NR > from && $0 ~ pattern { print NR; found = 1; exit }
       END { if (!found) print 0 }' "$work/trace"
}
sync_of() { echo "f(data)?sync\\($1<"; }

status=0
step=0
check() {
  local name="$1" pattern="$2" line
  line=$(after "$step" "$pattern")
  if [[ "$line" -eq 0 ]]; then
    echo "FAIL: no $name after line $step of the trace" >&2
    status=1
    return
  fi
  echo "line $line: $name"
  step=$line
}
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
