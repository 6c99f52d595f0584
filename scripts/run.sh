#!/usr/bin/env bash
# Builds the system and starts the tablet application on this machine: a private system bus
# (set up like the tablet's), a device root in ./run (or $VARDEON_RUN_DIR) with a stand-in
# panel, then the Vardeon program. Without a display it runs offscreen.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARDEON_BUILD_DIR:-$here/build}"
bash "$here/scripts/build.sh"

run="${VARDEON_RUN_DIR:-$here/run}"
device="$run/device"
mkdir -p "$device/dev" "$device/tmp" "$device/etc/dbus-1/system.d" "$device/bin" "$run/bus"
# A plain file stands for the panel's frame buffer on a host build.
[[ -e "$device/dev/fb0" ]] || : > "$device/dev/fb0"

socket="$run/bus/system_bus_socket"
sed -e "s|@SOCKET@|$socket|" -e "s|@POLICY_DIR@|$device/etc/dbus-1/system.d|" \
  "$here/tests/support/system-bus.conf.in" > "$run/bus/system.conf"
exec 3< <(dbus-daemon --config-file="$run/bus/system.conf" --nofork --nopidfile --print-address=1 --print-pid=1)
read -r address <&3
read -r buspid <&3
trap 'kill "$buspid" 2>/dev/null || true' EXIT

export DBUS_SYSTEM_BUS_ADDRESS="$address"
export VARDEON_DEVICE_ROOT="$device"
[[ -n "${DISPLAY:-}" ]] || export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
echo "run: bus $address, device root $device, log in $build/shell/logs/"
set +e
"$build/shell/Vardeon" "$@"
code=$?
echo "run: Vardeon ended with exit code $code"
exit $code
