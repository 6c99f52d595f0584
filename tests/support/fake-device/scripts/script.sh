#!/bin/sh
# Plays a device script of the tablet's installation (installed under each script's name):
# answers what the test left in answers/<script>.out and .err, then waits
# answers/<script>.delay seconds. getssid.sh also writes the scan file /tmp/ssid.lst from
# answers/ssid.lst.
root="${VARDEON_DEVICE_ROOT:?}"
name=$(basename "$0")
answers="$root/answers"
if [ "$name" = getssid.sh ] && [ -f "$answers/ssid.lst" ]; then
    mkdir -p "$root/tmp"
    cp "$answers/ssid.lst" "$root/tmp/ssid.lst"
fi
[ -f "$answers/$name.out" ] && cat "$answers/$name.out"
[ -f "$answers/$name.err" ] && cat "$answers/$name.err" >&2
[ -f "$answers/$name.delay" ] && sleep "$(cat "$answers/$name.delay")"
exit 0
