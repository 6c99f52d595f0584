#!/usr/bin/env bash
# The log writer costs at most one write(2) per line and no other call on the disk: under
# strace, a run of the probe that logs 2,100 lines makes at most 2,000 more writes than one that
# logs 100 lines (lines that come together are written together), and hardly any more other
# calls (a new day's file at midnight may add a few). The calls that hand a line to the writer's
# thread and wake it (futex) are not counted: they never wait for the disk.
# The mode of the day's file is changed only when it is open to others: a change of mode is a
# write to the disk, which waits while the disk does not answer.
set -euo pipefail
probe="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The leak check of an instrumented build stops the process's threads with ptrace, which a
# process already traced cannot do: it is left out here.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi

# Prints "<writes> <other calls>" of a probe run logging $1 lines.
calls() {
  strace -f -c -o "$work/summary-$1" "$probe" "$work/app-$1" --lines "$1" >/dev/null 2>&1
  awk '$1 ~ /^[0-9.]+$/ && $NF != "total" && $NF != "futex" { if ($NF == "write") w += $4; else o += $4 }
       END { print w + 0, o + 0 }' "$work/summary-$1"
}

read -r writes_small others_small < <(calls 100)
read -r writes_large others_large < <(calls 2100)
echo "100 lines: $writes_small writes, $others_small other calls"
echo "2100 lines: $writes_large writes, $others_large other calls"
lines=$(cat "$work"/app-2100/logs/*.log | wc -l)
status=0
if [[ "$lines" -ne 2101 ]]; then
  echo "FAIL: the log holds $lines lines, expected 2101" >&2
  status=1
fi
if (( writes_large - writes_small > 2000 )); then
  echo "FAIL: 2000 more lines took $((writes_large - writes_small)) more writes" >&2
  status=1
fi
if (( others_large - others_small > 100 )); then
  echo "FAIL: 2000 more lines took $((others_large - others_small)) more calls other than write" >&2
  status=1
fi

# A start on a day whose file is owner-only already leaves its mode alone; one whose file is open
# to others narrows it.
app="$work/app-mode"
"$probe" "$app" "first start" >/dev/null 2>&1
log_file=("$app"/logs/*.log)
strace -f -e trace=chmod,fchmod,fchmodat -o "$work/mode-calls" "$probe" "$app" "second start" >/dev/null 2>&1
if grep -q 'chmod(' "$work/mode-calls"; then
  echo "FAIL: a start changed the mode of an owner-only log file:" >&2
  grep 'chmod(' "$work/mode-calls" >&2
  status=1
fi
chmod 0644 "${log_file[0]}"
"$probe" "$app" "third start" >/dev/null 2>&1
mode=$(stat -c %a "${log_file[0]}")
if [[ "$mode" != 600 ]]; then
  echo "FAIL: a log file open to others kept mode $mode" >&2
  status=1
fi
if [[ $(grep -c 'start$' "${log_file[0]}") -ne 3 ]]; then
  echo "FAIL: the three starts did not share the day's file" >&2
  status=1
fi
exit "$status"
