#!/usr/bin/env bash
# The README's walk, as a new user takes it: the tablet application laid out and started as
# scripts/run.sh does (private system bus, device root, the demo care server trusted through its
# throw-away authority), in a window of the panel's size under Xvfb, driven by mouse and keyboard
# through the window system's input path (tests/shell/walkdriver.cpp). The pages it sends must
# reach the demo care server with exactly the ink drawn.
#   tst_walk.sh <walkdriver program> <demo-care-server program> <source folder>
set -euo pipefail
driver="$1"
server="$2"
source_dir="$3"

# A screen of the panel's size: the run script's window on a desktop. -noreset: a desktop's X
# server stays as it is when a client goes; left to its default, Xvfb resets itself whenever its
# last client leaves and refuses the next one while it does.
if [[ -z "${WALK_UNDER_XVFB:-}" ]]; then
  command -v xvfb-run >/dev/null || { echo "FAIL: xvfb-run is missing (scripts/setup.sh installs xvfb)" >&2; exit 1; }
  WALK_UNDER_XVFB=1 exec xvfb-run -a -s "-noreset -screen 0 1404x1872x24" bash "$0" "$@"
fi

source "$source_dir/scripts/demo-care-server.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/walk.XXXXXX")"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The run folder as scripts/run.sh lays it out.
run="$work/run"
device="$run/device"
mkdir -p "$device/dev" "$device/tmp" "$device/etc/dbus-1/system.d" "$device/bin" "$run/bus" "$run/Vardeon/bin"
cp -f "$driver" "$run/Vardeon/bin/Vardeon"
: > "$device/dev/fb0"

socket="$run/bus/system_bus_socket"
sed -e "s|@SOCKET@|$socket|" -e "s|@POLICY_DIR@|$device/etc/dbus-1/system.d|" \
  "$source_dir/tests/support/system-bus.conf.in" > "$run/bus/system.conf"
exec 3< <(dbus-daemon --config-file="$run/bus/system.conf" --nofork --nopidfile --print-address=1 --print-pid=1)
read -r address <&3
read -r buspid <&3
pids+=("$buspid")

demo="$run/demo-server"
demo_certificates "$demo" || fail "no demo certificates"
demo_start "$demo" "$server" || fail "the demo care server did not start"
pids+=("$DEMO_PID")
demo_preset_url "$run/Vardeon/bin/conf/Vardeon.cbin" "$DEMO_URL" "$demo"
demo_network_standin "$device" "$DEMO_URL"
export VARDEON_EXTRA_CA_FILE="$demo/tls/ca.pem"
export DBUS_SYSTEM_BUS_ADDRESS="$address"
export VARDEON_DEVICE_ROOT="$device"
export QT_QPA_PLATFORM=xcb

walk() {
  local log="$work/walk-$1.txt"
  shift
  set +e
  "$run/Vardeon/bin/Vardeon" --orders "$demo/orders" "$@" > "$log" 2> "$work/walk-stderr.txt"
  local code=$?
  set -e
  cat "$log"
  if [[ $code -ne 0 ]] || ! grep -qx WALKED "$log"; then
    echo "--- the end of the application's error output:" >&2
    tail -n 60 "$work/walk-stderr.txt" >&2
    fail "the walk ended with exit code $code"
  fi
}

# A new device up to the loading page; its next start goes to the lock page, and the walk goes on.
walk configure --part configure --user nurse.anna --pin 1234
walk use --part use --user nurse.anna --pin 1234
echo PASS
rm -rf "$work"
