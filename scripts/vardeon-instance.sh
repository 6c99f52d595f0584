# Whether another tablet application runs on this machine, sourced by scripts/run.sh (and by its
# test).
#
#   vardeon_instance_free <check program>
#        true when no Vardeon holds the machine's single-instance guard (the program is
#        tools/instance-check; a guard left behind by a killed Vardeon does not count); otherwise
#        one line on standard error says so, and it fails (when the check itself fails, a
#        line says so and the run goes on)
#
# The application itself, started while another one runs, ends at once with exit code 0: a
# run that went on would start the bus, the web manager and the demo care server for nothing
# and announce addresses that serve nobody.

vardeon_instance_free() {
  local status=0
  "$1" || status=$?
  case "$status" in
  0) return 0 ;;
  1) echo "run: another Vardeon is running on this machine (a scripts/run.sh in another folder?): stop it first; nothing was started." >&2 ;;
  *)
    # The application's own guard still stops a second one.
    echo "run: cannot tell whether another Vardeon runs on this machine ($1 ended with $status); going on." >&2
    return 0
    ;;
  esac
  return 1
}
