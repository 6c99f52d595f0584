# The tablet's reboot and power-off on a host run, sourced by scripts/run.sh (and by its test)
# after scripts/run-children.sh.
#
#   power_standins <device root> <pid>
#        writes the device's "reboot" and "shutdown" into <device root>/bin: each asks the run
#        of scripts/run.sh with that process id (SIGUSR1 for a reboot, SIGUSR2 for a power-off),
#        and only while that very process runs (its start time is written into the stand-in,
#        so a later process with the same id is never signalled). They take no input: their
#        arguments and environment change nothing, and they never reach the machine's own
#        reboot or shutdown. A stand-in whose run has ended says so on standard error and fails,
#        which the tablet application logs as the command's failure.
#   power_start_time <pid>
#        the start time of a process (clock ticks since boot), empty when it does not run
#
# As on the tablet, the command does not come back while the system goes down: the stand-in
# waits until the tablet application that ran it has been ended (at most 5 s; the application
# gives the command 3 s).

power_start_time() {
  local identity
  identity="$(run_child_identity "$1")"
  echo "${identity#* }"
}

power_standin() {
  local file="$1" what="$2" signal="$3" pid="$4" started="$5"
  cat > "$file.new" <<EOF
#!/usr/bin/env bash
# Stand-in for the tablet's $(basename "$file") on a host run (written by scripts/run.sh): asks the
# run of scripts/run.sh that wrote it (process $pid) for a $what. Arguments are ignored.
stat="\$(cat /proc/$pid/stat 2>/dev/null)"
read -r -a fields <<< "\${stat##*) }"
if [[ "\${fields[19]:-}" != "$started" ]]; then
  echo "$(basename "$file"): the scripts/run.sh that wrote this stand-in (process $pid) no longer runs" >&2
  exit 1
fi
kill -$signal $pid || exit 1
for ((i = 0; i < 50; i++)); do
  kill -0 "\$PPID" 2>/dev/null || exit 0
  sleep 0.1
done
EOF
  chmod 755 "$file.new"
  mv -f "$file.new" "$file"
}

power_standins() {
  local device="$1" pid="$2" started
  started="$(power_start_time "$pid")"
  [[ -n "$started" ]] || return 1
  mkdir -p "$device/bin"
  power_standin "$device/bin/reboot" reboot USR1 "$pid" "$started"
  power_standin "$device/bin/shutdown" "power-off" USR2 "$pid" "$started"
}
