# Sourced by the tests that check, under strace, the order in which a program's writes, syncs,
# renames and removals reach the disk. The test sets trace to the strace output file, then calls
# check once for each call it expects, in order; status ends as 1 when one was missing.

# The leak check of an instrumented build stops the process's threads with ptrace, which a
# process already traced cannot do: it is left out here.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi

status=0
# The line of the trace after which check looks for the next call.
step=0

# The line number of the first call matching $2 after line $1 (0 when there is none).
after() {
  awk -v from="$1" -v pattern="$2" 'NR > from && $0 ~ pattern { print NR; found = 1; exit }
       END { if (!found) print 0 }' "$trace"
}

# The line number of the last call matching $1 (0 when there is none).
last() {
  awk -v pattern="$1" '$0 ~ pattern { line = NR } END { print line + 0 }' "$trace"
}

# The start of a sync of a file descriptor matching $1, up to its path.
sync_of() { echo "f(data)?sync\\($1<"; }

# check NAME PATTERN: the first call after line $step matching PATTERN, which becomes the step.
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
