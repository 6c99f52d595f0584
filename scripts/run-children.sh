# The programs scripts/run.sh starts, signalled only while they still run, sourced by
# scripts/run.sh (and by its test). A saved process id outlives its process: once the program
# has ended and been reaped, the kernel may give the same id to any other process, of any
# account. Each child is therefore remembered with its start time, and a signal goes only to a
# process that has that id and start time and is a child of this shell.
#
#   run_child_track <pid>
#        remembers a child this shell has just started (nothing when it has ended already)
#   run_child_alive <pid>
#        true while that very child runs (a child that has ended but is not yet reaped counts)
#   run_child_kill [-<signal>] <pid>...
#        signals each of them that is alive (SIGTERM by default); other and empty ids are skipped
#   run_child_stop <pid>...
#        ends them and waits (at most 10 s each) until they have gone; SIGKILL after that
#   run_child_identity <pid>
#        "<parent id> <start time>" of any process (clock ticks since boot); empty when it does
#        not run

declare -A RUN_CHILD_STARTED=()

# The fields of /proc/<pid>/stat after the program's name (its state first) in the array
# RUN_CHILD_FIELDS; false when the process does not run.
run_child_fields() {
  local stat
  RUN_CHILD_FIELDS=()
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  # The second field (the program's name) may hold blanks: count from after its ")".
  read -r -a RUN_CHILD_FIELDS <<< "${stat##*) }"
}

run_child_identity() {
  run_child_fields "$1" || return 0
  echo "${RUN_CHILD_FIELDS[1]:-} ${RUN_CHILD_FIELDS[19]:-}"
}

run_child_track() {
  local pid="$1" identity
  [[ "$pid" =~ ^[0-9]+$ ]] || return 0
  identity="$(run_child_identity "$pid")"
  [[ "${identity%% *}" == "$BASHPID" ]] || return 0
  RUN_CHILD_STARTED[$pid]="${identity#* }"
}

run_child_alive() {
  local pid="$1" identity
  [[ "$pid" =~ ^[0-9]+$ && -n "${RUN_CHILD_STARTED[$pid]:-}" ]] || return 1
  identity="$(run_child_identity "$pid")"
  [[ "$identity" == "$BASHPID ${RUN_CHILD_STARTED[$pid]}" ]]
}

run_child_kill() {
  local signal=-TERM pid
  if [[ "${1:-}" == -* ]]; then
    signal="$1"
    shift
  fi
  for pid in "$@"; do
    run_child_alive "$pid" && kill "$signal" "$pid" 2>/dev/null || true
  done
}

# True when the process has ended and waits to be reaped (a zombie).
run_child_ended() {
  run_child_fields "$1" && [[ "${RUN_CHILD_FIELDS[0]:-}" == Z ]]
}

# Microseconds of the wall clock.
run_child_now() {
  echo "${EPOCHREALTIME/[.,]/}"
}

run_child_stop() {
  local pid deadline
  run_child_kill -TERM "$@"
  for pid in "$@"; do
    # Never a wait for a child that still runs: that wait would last as long as the child does.
    # An ended child is reaped, after which it no longer counts as alive.
    deadline=$(($(run_child_now) + 10000000))
    while run_child_alive "$pid" && (($(run_child_now) < deadline)); do
      if run_child_ended "$pid"; then
        wait "$pid" 2>/dev/null || true
        break
      fi
      sleep 0.1
    done
    if run_child_alive "$pid"; then
      run_child_kill -KILL "$pid"
      wait "$pid" 2>/dev/null || true
    fi
  done
}
