# Whether another tablet application runs on this machine, sourced by scripts/run.sh (and by its
# tests).
#
#   vardeon_run_claim
#        takes this user's run lock, held as long as the run or a program it started runs
#        (the descriptor is inherited); while another run (in any folder or clone) holds it,
#        one line on standard error says so, and it fails. Needs nothing built: a run asks it
#        before it fetches or builds anything. The lock lies in a folder of this user's own in
#        the temporary folder (TMPDIR, which a test sets to its own); when that name is taken
#        by something else, a line says so and the run goes on
#   vardeon_instance_free <check program>
#        true when no Vardeon holds the machine's single-instance guard (the program is
#        tools/instance-check; a guard left behind by a killed Vardeon does not count); otherwise
#        one line on standard error says so, and it fails. The guard lies in the program's
#        runtime folder, run/vardeon in the device root (VARDEON_DEVICE_ROOT, which the check is
#        given as the application is); when that cannot be used the application does not start,
#        and neither does the run (one line says so). When the check fails otherwise, a line
#        says so and the run goes on
#
# The application itself, started while another one runs, ends at once with exit code 0: a
# run that went on would start the bus, the web manager and the demo care server for nothing
# and announce addresses that serve nobody.

vardeon_instance_taken() {
  echo "run: another Vardeon is running on this machine (a scripts/run.sh in another folder?): stop it first; nothing was started." >&2
}

vardeon_run_claim() {
  local folder
  folder="${TMPDIR:-/tmp}/vardeon-run-$(id -u)"
  mkdir -m 700 "$folder" 2>/dev/null || true
  # Only a folder of this user's own that nobody else may write: a link or another user's
  # folder planted under the name is never opened.
  if [[ -L "$folder" || ! -d "$folder" || ! -O "$folder" ]] || [[ -n "$(find "$folder" -maxdepth 0 -perm /022)" ]]; then
    echo "run: cannot tell whether another scripts/run.sh runs on this machine ($folder is not this user's own folder); going on." >&2
    return 0
  fi
  exec {VARDEON_RUN_LOCK_FD}>>"$folder/run.lock"
  if ! flock -n "$VARDEON_RUN_LOCK_FD"; then
    vardeon_instance_taken
    return 1
  fi
}

vardeon_instance_free() {
  local status=0
  "$1" || status=$?
  case "$status" in
  0) return 0 ;;
  1) vardeon_instance_taken ;;
  2)
    echo "run: the tablet application's single-instance guard cannot be used (its runtime folder, run/vardeon in the device root, must be a folder of this user's own in a folder only its owner can write; see above): nothing was started." >&2
    ;;
  *)
    # The application's own guard still stops a second one.
    echo "run: cannot tell whether another Vardeon runs on this machine ($1 ended with $status); going on." >&2
    return 0
    ;;
  esac
  return 1
}
