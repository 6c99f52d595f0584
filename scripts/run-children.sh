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

run_child_identity() {
  local stat fields
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 0
  # The second field (the program's name) may hold blanks: count from after its ")".
  read -r -a fields <<< "${stat##*) }"
  echo "${fields[1]:-} ${fields[19]:-}"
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

run_child_stop() {
  local pid i
  run_child_kill -TERM "$@"
  for pid in "$@"; do
    for ((i = 0; i < 100; i++)); do
      run_child_alive "$pid" || break
      # A child of this shell is reaped here: then it no longer counts as alive.
      wait "$pid" 2>/dev/null || true
      run_child_alive "$pid" || break
      sleep 0.1
    done
    run_child_kill -KILL "$pid"
  done
}
