#!/usr/bin/env bash
# Builds the two programs and starts them on this machine, laid out as on the tablet in ./run (or
# $VARDEON_RUN_DIR): Vardeon/bin and VardeonWebManager/bin side by side, a private system bus
# set up like the tablet's, and a device root with a stand-in panel. The web manager runs in
# the background (http://127.0.0.1:8080/ by default); the tablet application in the
# foreground, offscreen when there is no display. Both stop when the script ends.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
# Only what this script starts: the two programs (tests and benchmarks are built by scripts/test.sh).
bash "$here/scripts/build.sh" Vardeon VardeonWebManager

run="${VARDEON_RUN_DIR:-$here/run}"
device="$run/device"
mkdir -p "$device/dev" "$device/tmp" "$device/etc/dbus-1/system.d" "$device/bin" "$run/bus" \
  "$run/Vardeon/bin" "$run/VardeonWebManager/bin"
# The programs find their own folders (conf/, data/, logs/) and each other by where they lie.
cp -f "$build/shell/Vardeon" "$run/Vardeon/bin/Vardeon"
cp -f "$build/webmanager/VardeonWebManager" "$run/VardeonWebManager/bin/VardeonWebManager"
# A plain file stands for the panel's frame buffer on a host build.
[[ -e "$device/dev/fb0" ]] || : > "$device/dev/fb0"

socket="$run/bus/system_bus_socket"
sed -e "s|@SOCKET@|$socket|" -e "s|@POLICY_DIR@|$device/etc/dbus-1/system.d|" \
  "$here/tests/support/system-bus.conf.in" > "$run/bus/system.conf"
exec 3< <(dbus-daemon --config-file="$run/bus/system.conf" --nofork --nopidfile --print-address=1 --print-pid=1)
read -r address <&3
read -r buspid <&3
"$run/VardeonWebManager/bin/VardeonWebManager" 2>>"$run/VardeonWebManager/webmanager.log" &
webpid=$!
trap 'kill "$webpid" "$buspid" 2>/dev/null || true' EXIT

export DBUS_SYSTEM_BUS_ADDRESS="$address"
export VARDEON_DEVICE_ROOT="$device"
[[ -n "${DISPLAY:-}" ]] || export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
echo "run: bus $address, device root $device"
echo "run: logs in $run/Vardeon/bin/logs/ and $run/VardeonWebManager/webmanager.log"
echo "run: web manager on the port of $run/VardeonWebManager/bin/conf/VardeonWebManager.ini (8080 by default)"
set +e
"$run/Vardeon/bin/Vardeon" "$@"
code=$?
echo "run: Vardeon ended with exit code $code"
exit $code
