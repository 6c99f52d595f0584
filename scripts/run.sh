#!/usr/bin/env bash
# Builds the two programs and starts them on this machine, laid out as on the tablet in ./run (or
# $VARDEON_RUN_DIR): Vardeon/bin and VardeonWebManager/bin side by side, a private system bus
# set up like the tablet's, and a device root with a stand-in panel. The web manager runs in
# the background; the tablet application in the foreground, offscreen when there is no display.
# A demo care server (tools/demo-care-server) runs beside them on 127.0.0.1, trusted through a
# throw-away authority of the run folder (scripts/demo-care-server.sh); a first start shows the
# configuration page with the demo store. The device's reboot ends the two programs and starts
# them again as the tablet's start does (the bus and the demo care server go on); its power-off
# stops everything (scripts/device-power.sh). Ctrl-C (or the end of the tablet application)
# stops everything. One run per run folder, and one per machine and user.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
run="${VARDEON_RUN_DIR:-$here/run}"

# A second run would start its own bus on the first one's socket and take it over. The lock is
# held as long as this script or a program it started still runs.
mkdir -p "$run"
exec 9>"$run/run.lock"
if ! flock -n 9; then
  echo "run: scripts/run.sh is already running in $run (or the programs it started still are)." >&2
  echo "run: stop it first: Ctrl-C in its terminal." >&2
  exit 1
fi

# The device root of this run: the tablet's device paths lie under it, the application's
# runtime folder (run/vardeon, with its single-instance guard) among them.
device="$run/device"

# One tablet application per machine: while another run (in another folder or clone) is up,
# this run starts nothing. Its own lock answers at once, before anything is fetched or built;
# the application's guard on this run's device is asked as well (a Vardeon started by other
# means), before the build when an earlier build left the check program, and again right before
# the start.
source "$here/scripts/vardeon-instance.sh"
vardeon_run_claim || exit 1
checker="$build/tools/instance-check/vardeon-instance-check"
if [[ -x "$checker" ]]; then
  VARDEON_DEVICE_ROOT="$device" vardeon_instance_free "$checker" || exit 1
fi

# Only what this script starts: the two programs and the demo care server (tests and benchmarks
# are built by scripts/test.sh).
bash "$here/scripts/build.sh" Vardeon VardeonWebManager demo-care-server vardeon-instance-check
VARDEON_DEVICE_ROOT="$device" vardeon_instance_free "$checker" || exit 1
source "$here/scripts/demo-care-server.sh"
source "$here/scripts/webmanager-listener.sh"
source "$here/scripts/run-children.sh"
source "$here/scripts/device-power.sh"

mkdir -p "$device/dev" "$device/tmp" "$device/etc/dbus-1/system.d" "$device/bin" "$run/bus" \
  "$run/Vardeon/bin" "$run/VardeonWebManager/bin"
# The programs find their own folders (conf/, data/, logs/) and each other by where they lie.
cp -f "$build/shell/Vardeon" "$run/Vardeon/bin/Vardeon"
cp -f "$build/webmanager/VardeonWebManager" "$run/VardeonWebManager/bin/VardeonWebManager"
# A plain file stands for the panel's frame buffer on a host build.
[[ -e "$device/dev/fb0" ]] || : > "$device/dev/fb0"

# The web manager's configuration, written before its first start so that it can be edited at
# once (the program writes the same defaults when the file is missing). Owner-only: it holds the PIN.
webconf="$run/VardeonWebManager/bin/conf/VardeonWebManager.ini"
if [[ ! -f "$webconf" ]]; then
  install -d -m 700 "$(dirname "$webconf")"
  install -m 600 "$here/webmanager/etc/VardeonWebManager.ini" "$webconf"
fi
# This machine only, on a port that no other run holds.
webmanager_listener "$webconf"
scheme=http
[[ -z "$(webmanager_value "$webconf" listener sslCertFile)" ]] || scheme=https
url="$scheme://$WEBMANAGER_HOST:$WEBMANAGER_PORT/"

socket="$run/bus/system_bus_socket"
sed -e "s|@SOCKET@|$socket|" -e "s|@POLICY_DIR@|$device/etc/dbus-1/system.d|" \
  "$here/tests/support/system-bus.conf.in" > "$run/bus/system.conf"
# A bus daemon started by root raises its file descriptor limit to 65536 and complains when the
# machine's hard limit is lower (as in most containers). Run by nobody, it leaves the limit alone;
# it keeps the right to read this run folder's files (which may lie in root's home) and answers
# root's programs as the system bus does.
bus_user=()
if [[ "$(id -u)" == 0 ]] && setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=+dac_override \
  --ambient-caps=+dac_override true 2>/dev/null; then
  bus_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=+dac_override --ambient-caps=+dac_override)
fi
# The bus's own messages (it reloads its configuration whenever a policy file changes) go to
# its log, as the other programs' do.
exec 3< <(exec "${bus_user[@]}" dbus-daemon --config-file="$run/bus/system.conf" --nofork --nopidfile \
  --print-address=1 --print-pid=1 2>>"$run/bus/bus.log")
read -r address <&3
read -r buspid <&3
run_child_track "$buspid"
weblog="$run/VardeonWebManager/webmanager.log"
webpid=""
vardeonpid=""
DEMO_PID=""
# Whatever ends this script (Ctrl-C, kill, the end of the tablet application) stops what it
# started, as long as it still runs (scripts/run-children.sh: an ended program's id may be
# another process's by now).
trap 'run_child_kill $vardeonpid $webpid $DEMO_PID $buspid' EXIT
trap 'exit 130' INT TERM HUP
# The device's reboot and power-off (the stand-ins in the device root): the tablet application
# is ended at once, as the device going down ends it; the loop below does the rest.
power=""
trap 'power=reboot; run_child_kill $vardeonpid' USR1
trap 'power=off; run_child_kill $vardeonpid' USR2

start_webmanager() {
  weblog_offset="$(stat -c %s "$weblog" 2>/dev/null || echo 0)"
  "$run/VardeonWebManager/bin/VardeonWebManager" 2>>"$weblog" &
  webpid=$!
  run_child_track "$webpid"
}
start_webmanager

# The demo care server, its authority trusted by the tablet application, its address preset.
demo="$run/demo-server"
demo_certificates "$demo"
demo_start "$demo" "$build/tools/demo-care-server/demo-care-server"
run_child_track "$DEMO_PID"
demo_network_standin "$device" "$DEMO_URL"
power_standins "$device" "$$"
# Authorities trusted already (a care server of one's own) stay trusted beside the demo's.
if [[ -n "${VARDEON_EXTRA_CA_FILE:-}" && "$VARDEON_EXTRA_CA_FILE" != "$demo/tls/trusted.pem" ]]; then
  cat "$VARDEON_EXTRA_CA_FILE" "$demo/tls/ca.pem" > "$demo/tls/trusted.pem"
  export VARDEON_EXTRA_CA_FILE="$demo/tls/trusted.pem"
else
  export VARDEON_EXTRA_CA_FILE="$demo/tls/ca.pem"
fi

webmanager_up() {
  webmanager_wait "$webpid" "$weblog" "$weblog_offset" "$WEBMANAGER_HOST" "$WEBMANAGER_PORT" && return 0
  echo "run: the web manager could not listen on $WEBMANAGER_HOST port $WEBMANAGER_PORT: it serves nothing in this run (see $weblog)"
  return 1
}
if webmanager_up; then
  echo "run: web manager on $url"
  echo "run:   log in as SUPER_USER with the PIN set as superUserPin in the group [login] of"
  echo "run:   $webconf"
  if [[ -z "$(webmanager_value "$webconf" login superUserPin)" ]]; then
    echo "run:   (no PIN is set there yet: add one, then start scripts/run.sh again)"
  fi
fi
echo "run: demo care server on $DEMO_URL"
echo "run:   the demo users and their PINs and passwords are in README.md"
echo "run:   orders it received: $demo/orders/"
echo "run: logs in $run/Vardeon/bin/logs/, $run/VardeonWebManager/webmanager.log, $demo/server.log and $run/bus/bus.log"
echo "run: Ctrl-C stops everything"

export DBUS_SYSTEM_BUS_ADDRESS="$address"
export VARDEON_DEVICE_ROOT="$device"
[[ -n "${DISPLAY:-}" ]] || export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
set +e
for ((start = 1; ; start++)); do
  if ((start > 1)); then
    start_webmanager
    webmanager_up || true
  fi
  # As at every start of the tablet: the demo address again when a factory reset removed it.
  demo_preset_url "$run/Vardeon/bin/conf/Vardeon.cbin" "$DEMO_URL" "$demo"
  power=""
  "$run/Vardeon/bin/Vardeon" "$@" &
  vardeonpid=$!
  run_child_track "$vardeonpid"
  # A signal ends a wait early; the application is waited for until it has ended.
  while :; do
    wait "$vardeonpid"
    code=$?
    run_child_alive "$vardeonpid" || break
  done
  vardeonpid=""
  case "$power" in
  reboot)
    run_child_stop "$webpid"
    webpid=""
    echo "run: the tablet reboots: Vardeon and the web manager start again"
    ;;
  off)
    run_child_stop "$webpid" "$DEMO_PID" "$buspid"
    webpid=""
    DEMO_PID=""
    buspid=""
    echo "run: the tablet was powered off and everything scripts/run.sh started has stopped: start it again with scripts/run.sh"
    exit 0
    ;;
  *)
    echo "run: Vardeon ended with exit code $code"
    exit $code
    ;;
  esac
done
