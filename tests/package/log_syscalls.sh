#!/usr/bin/env bash
# The log writer costs one write(2) per line and no other system call: under strace, a run of
# the probe that logs 2,100 lines makes exactly 2,000 more writes than one that logs 100 lines,
# and hardly any more other calls (a new day's file at midnight may add a few).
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
  awk '$1 ~ /^[0-9.]+$/ && $NF != "total" { if ($NF == "write") w += $4; else o += $4 }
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
if (( writes_large - writes_small != 2000 )); then
  echo "FAIL: 2000 more lines took $((writes_large - writes_small)) more writes" >&2
  status=1
fi
if (( others_large - others_small > 100 )); then
  echo "FAIL: 2000 more lines took $((others_large - others_small)) more calls other than write" >&2
  status=1
fi
exit "$status"
