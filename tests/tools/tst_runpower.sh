#!/usr/bin/env bash
# scripts/run.sh as a new user meets it, with the real programs in its run folder under Xvfb:
# its window is found by name; a second run in a fresh clone refuses at once with one line and
# builds nothing; the device's reboot (the stand-in the tablet application runs) starts the
# tablet application and the web manager again while the bus and the demo care server go on;
# the device's power-off stops everything with one line that says how to start again.
#   tst_runpower.sh <build folder> <source folder>
set -euo pipefail
build="$1"
source_dir="$2"

if [[ -z "${RUNPOWER_UNDER_XVFB:-}" ]]; then
  command -v xvfb-run >/dev/null || { echo "FAIL: xvfb-run is missing (scripts/setup.sh installs xvfb)" >&2; exit 1; }
  RUNPOWER_UNDER_XVFB=1 exec xvfb-run -a -s "-noreset -screen 0 1404x1872x24" bash "$0" "$@"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/runpower.XXXXXX")"
run="$work/run"
out="$work/run.out"
runpid=""
cleanup() {
  [[ -z "$runpid" ]] || kill "$runpid" 2>/dev/null || true
  [[ -z "$runpid" ]] || wait "$runpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- scripts/run.sh said:" >&2
  grep -v '^\[' "$out" >&2 || true
  exit 1
}
# Waits (at most 120 s) until the command succeeds.
await() {
  local what="$1" deadline=$((SECONDS + 120))
  shift
  until "$@" > /dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "waited in vain for $what"
    sleep 0.1
  done
}
# The process id of a program that scripts/run.sh started, by its path; empty when none runs.
child() { pgrep -P "$runpid" -f "^$1( |\$)" || true; }
# The lines saying the first page of a start was loaded, in the tablet application's logs.
configuration_pages() { cat "$run"/Vardeon/bin/logs/*.log 2>/dev/null | grep -c "Page loaded: qrc:/pages/configPage.qml" || true; }
started() { (($(configuration_pages) >= $1)); }
said() { grep -q "$1" "$out"; }
vardeon_program="$run/Vardeon/bin/Vardeon"
webmanager_program="$run/VardeonWebManager/bin/VardeonWebManager"
alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }
serving() { curl -s -o /dev/null -w '%{http_code}' "$url" | grep -qx 303; }

VARDEON_BUILD_DIR="$build" VARDEON_RUN_DIR="$run" bash "$source_dir/scripts/run.sh" > "$out" 2>&1 &
runpid=$!
await "the run's announcement" said "^run: Ctrl-C stops everything"
url="$(sed -n 's/^run: web manager on //p' "$out")"
[[ -n "$url" ]] || fail "no web manager address"
await "the configuration page" started 1
vardeon="$(child "$vardeon_program")"
webmanager="$(child "$webmanager_program")"
demo="$(child "$build/tools/demo-care-server/demo-care-server")"
bus="$(child dbus-daemon)"
[[ -n "$vardeon" && -n "$webmanager" && -n "$demo" && -n "$bus" ]] ||
  fail "not every program runs: Vardeon '$vardeon', web manager '$webmanager', demo '$demo', bus '$bus'"
await "the web manager" serving

# The main window (the panel's size, the program's class) has the name that window lists and
# tools such as xdotool look for: WM_NAME, beside _NET_WM_NAME.
main_window() {
  local window
  window="$(xwininfo -root -tree | awk '/\("Vardeon" "Vardeon"\) +1404x1872\+/ { print $1 }')"
  [[ -n "$window" && "$(xprop -id "$window" WM_NAME _NET_WM_NAME)" == $'WM_NAME(STRING) = "Vardeon"\n_NET_WM_NAME(UTF8_STRING) = "Vardeon"' ]]
}
await "a main window named Vardeon" main_window

# A second run in a fresh clone: one line, exit code 1, nothing configured, fetched or built.
clone="$work/clone"
status=0
second="$(VARDEON_BUILD_DIR="$clone/build" VARDEON_RUN_DIR="$clone/run" timeout 60 bash "$source_dir/scripts/run.sh" 2>&1)" ||
  status=$?
[[ "$status" == 1 ]] || fail "a second run ended with $status: $second"
[[ "$(printf '%s\n' "$second" | wc -l)" == 1 && "$second" == *"another Vardeon is running"* ]] ||
  fail "a second run said more or other than one line: $second"
[[ ! -e "$clone/build" ]] || fail "a second run began a build"

# The bus's own messages are in its log, not on the terminal.
[[ -s "$run/bus/bus.log" ]] || fail "the bus wrote no log"
! grep -q "dbus-daemon\[" "$out" || fail "the bus wrote to the terminal"

# The reboot the tablet application runs: the tablet's two programs start again, the rest goes on.
"$run/device/bin/reboot" > /dev/null 2>&1 &
await "the reboot's line" said "^run: the tablet reboots"
await "the tablet application's new start" started 2
await "the old tablet application's end" gone "$vardeon"
await "the old web manager's end" gone "$webmanager"
[[ -n "$(child "$vardeon_program")" && "$(child "$vardeon_program")" != "$vardeon" ]] || fail "no new tablet application"
[[ -n "$(child "$webmanager_program")" && "$(child "$webmanager_program")" != "$webmanager" ]] || fail "no new web manager"
alive "$demo" && alive "$bus" || fail "the demo care server or the bus ended with the reboot"
await "the web manager after the reboot" serving
await "the new main window" main_window
vardeon="$(child "$vardeon_program")"
webmanager="$(child "$webmanager_program")"

# The power-off: everything stops, and one line says how to start again.
"$run/device/bin/shutdown" now > /dev/null 2>&1 &
status=0
wait "$runpid" || status=$?
runpid=""
[[ "$status" == 0 ]] || fail "the run ended with $status after the power-off"
[[ "$(grep '^run:' "$out" | tail -n 1)" == "run: the tablet was powered off and everything scripts/run.sh started has stopped: start it again with scripts/run.sh" ]] ||
  fail "unexpected last line: $(tail -n 1 "$out")"
for pid in "$vardeon" "$webmanager" "$demo" "$bus"; do
  gone "$pid" || fail "process $pid still runs after the power-off: $(ps -o cmd= -p "$pid")"
done
# The stand-ins of an ended run ask nobody.
status=0
said_after="$("$run/device/bin/reboot" 2>&1)" || status=$?
[[ "$status" == 1 && "$said_after" == *"no longer runs"* ]] || fail "a stale reboot stand-in: $status $said_after"
echo PASS
