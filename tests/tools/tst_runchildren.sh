#!/usr/bin/env bash
# The run script signals only its own programs while they run (scripts/run-children.sh): once a
# program of the run has ended, its process id may go to any other process, of any account, and
# neither the power-off's stop nor the clean-up at the script's end may signal that one. The
# test runs in a process id namespace of its own, where it hands an ended program's id to a new
# process (ns_last_pid), as a busy machine does when the ids wrap around.
#   tst_runchildren.sh <source folder>
set -euo pipefail
if [[ -z "${RUNCHILDREN_IN_NAMESPACE:-}" ]]; then
  RUNCHILDREN_IN_NAMESPACE=1 exec unshare --pid --fork --mount-proc bash "$0" "$@"
fi
source "$1/scripts/run-children.sh"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts "sleep" with SIGTERM blocked, as a child of this shell, and comes back once it is
# blocked: a SIGTERM sent to it stays pending, where /proc shows it. SLEEPER is its id. With an
# id given, the process gets that id; with an account given, it runs as that account. With a
# mark file given, it ends by itself after a minute and writes the file as it goes.
start_sleeper() {
  local id="${1:-}" account="${2:-}" mark=("${@:3}") said="" fd
  local as=()
  [[ -z "$account" ]] || as=(setpriv "--reuid=$account" "--regid=$account" --clear-groups)
  # No process may be started between this line and the one that starts the sleeper.
  [[ -z "$id" ]] || echo $((id - 1)) > /proc/sys/kernel/ns_last_pid
  exec {fd}< <(exec "${as[@]}" perl -e 'use POSIX; defined sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGTERM)) or die "$!";
    $| = 1; print "blocked\n";
    if (@ARGV) { sleep 60; open(my $mark, ">", $ARGV[0]) or die "$!"; print $mark "ended by itself\n"; exit 0 }
    exec "sleep", "300" or die "$!"' "${mark[@]}")
  SLEEPER=$!
  read -r -t 30 said <&"$fd" || true
  exec {fd}<&-
  [[ "$said" == blocked ]] || fail "the sleeper did not start: '$said'"
  [[ -z "$id" || "$SLEEPER" == "$id" ]] || fail "the sleeper got id $SLEEPER, not $id"
}
# Whether a SIGTERM waits for the process.
term_pending() { ((0x$(sed -n 's/^ShdPnd:\s*//p' "/proc/$1/status") & 0x4000)); }
# Ends a sleeper and reaps it.
end_sleeper() {
  kill -KILL "$1"
  wait "$1" 2>/dev/null || true
}

# A program of the run that still runs is signalled, and the stop ends it and waits for it.
start_sleeper
mine=$SLEEPER
run_child_track "$mine"
run_child_alive "$mine" || fail "a running child was taken as ended"
run_child_kill "$mine"
term_pending "$mine" || fail "a running child was not signalled"
end_sleeper "$mine"
run_child_alive "$mine" && fail "an ended child was taken as running"
sleep 300 &
web=$!
run_child_track "$web"
run_child_stop "$web"
[[ ! -e "/proc/$web" ]] || fail "the stop left its child running"

# A program of the run that ignores SIGTERM holds the stop 10 s at most: then SIGKILL ends it.
# Left alone, it would end by itself after a minute and leave its mark.
work="$(mktemp -d "${TMPDIR:-/tmp}/runchildren.XXXXXX")"
trap 'rm -rf "$work"' EXIT
start_sleeper "" "" "$work/ended-by-itself"
stubborn=$SLEEPER
run_child_track "$stubborn"
run_child_stop "$stubborn"
[[ ! -e "$work/ended-by-itself" ]] ||
  fail "the stop waited until a child that ignores SIGTERM ended by itself, instead of ending it with SIGKILL after 10 s"
[[ ! -e "/proc/$stubborn" ]] || fail "the stop left a child that ignores SIGTERM running"

# Programs of the run end; other processes, one of another account, get their ids; the exit's
# clean-up, the power-off's stop and the reboot's stop signal none of them.
for account in "" 65534; do
  for stop in run_child_kill run_child_stop; do
    start_sleeper
    ended=$SLEEPER
    run_child_track "$ended"
    end_sleeper "$ended"
    start_sleeper "$ended" "$account"
    other=$SLEEPER
    run_child_alive "$other" && fail "a process on an ended child's id was taken as the child"
    "$stop" "$other"
    [[ -e "/proc/$other" ]] || fail "$stop ended the process on an ended child's id"
    term_pending "$other" && fail "$stop signalled the process on an ended child's id (account '${account:-own}')"
    end_sleeper "$other"
  done
done

# Ids that were never tracked, empty or not numbers are skipped.
start_sleeper
stranger=$SLEEPER
run_child_kill "" "abc" "$stranger"
term_pending "$stranger" && fail "an untracked process was signalled"
end_sleeper "$stranger"
echo "PASS"
