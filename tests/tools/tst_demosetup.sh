#!/usr/bin/env bash
# The run script's demo set-up (scripts/demo-care-server.sh) in a temporary folder: the throw-away
# authority and certificate, the server answering over verified TLS, the MOBILE_URL preset, the
# port kept across runs, and the device's ping stand-in. No display is needed.
#   tst_demosetup.sh <demo-care-server program> <source folder>
set -euo pipefail
program="$1"
source "$2/scripts/demo-care-server.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/demosetup.XXXXXX")"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
headers=(-H "appver: 1.0.198 MVP" -H "vertype: MVP" -H "appname: Vardeon" -H "ostype: Zediv"
  -H "machinetime: 2026-01-01 00:00:00" -H "timezone;" -H "machinecode: test" -H "macaddress;")

demo="$work/demo-server"
settings="$work/Vardeon/bin/conf/Vardeon.cbin"
device="$work/device"

# The authority and the server certificate.
demo_certificates "$demo" || fail "no certificates"
ca="$demo/tls/ca.pem"
openssl x509 -in "$ca" -noout -text | grep -q "CA:TRUE" || fail "ca.pem is no authority"
[[ ! -e "$demo/tls/ca.key" ]] || fail "the authority's private key was kept"
openssl verify -CAfile "$ca" -verify_ip 127.0.0.1 "$demo/tls/server.pem" >/dev/null ||
  fail "the server certificate does not verify for 127.0.0.1"
[[ "$(stat -c %a "$demo/tls/server.key")" == 600 ]] || fail "the server key is readable by others"
before="$(sha256sum < "$ca")"
demo_certificates "$demo"
[[ "$(sha256sum < "$ca")" == "$before" ]] || fail "a second run made a new authority"

# The server, verified against the authority.
demo_start "$demo" "$program" || fail "the server did not start"
pids+=("$DEMO_PID")
first_url="$DEMO_URL"
[[ "$DEMO_URL" =~ ^https://127\.0\.0\.1:[0-9]+/api/index\.php$ ]] || fail "unexpected address $DEMO_URL"
reply="$(curl -sS --cacert "$ca" "${headers[@]}" "$DEMO_URL?action=getDrpStores")" || fail "no TLS answer"
grep -q '"store_name":"Vardeon Demo Pharmacy"' <<< "$reply" || fail "unexpected stores reply: $reply"
if curl -sS -o /dev/null "${headers[@]}" "$DEMO_URL?action=getDrpStores" 2> /dev/null; then
  fail "a client without the demo authority accepted the server"
fi

# MOBILE_URL: written when the settings have none, with the file private to its owner.
demo_preset_url "$settings" "$DEMO_URL" "$demo"
[[ "$(grep -c '^MOBILE_URL::' "$settings")" == 1 ]] && grep -qx "MOBILE_URL::$DEMO_URL" "$settings" ||
  fail "MOBILE_URL not preset"
[[ "$(stat -c %a "$settings")" == 600 ]] || fail "the settings file is readable by others"

# The ping stand-in follows the server.
demo_network_standin "$device" "$DEMO_URL"
"$device/bin/ping" -c 1 example.org | grep -q " 0% packet loss" || fail "ping down while the server runs"

# A second server on the same folder cannot have the port: it takes another, and the tablet's
# address follows it, since it still is the demo address of the earlier run.
other="$work/other"
mkdir -p "$other"
cp -r "$demo/tls" "$demo/port" "$other/"
demo_start "$other" "$program" || fail "the second server did not start"
pids+=("$DEMO_PID")
[[ "$DEMO_URL" != "$first_url" ]] || fail "two servers on one port"
printf 'UUID_CODE::abc\n' >> "$settings"
cp "$demo/url" "$other/url"
demo_preset_url "$settings" "$DEMO_URL" "$other"
grep -qx "MOBILE_URL::$DEMO_URL" "$settings" || fail "the earlier demo address was not replaced"
grep -qx "UUID_CODE::abc" "$settings" || fail "other settings were lost"
stop "$DEMO_PID"

# An address the user chose stays.
sed -i 's|^MOBILE_URL::.*|MOBILE_URL::https://care.example.org/api/index.php|' "$settings"
demo_preset_url "$settings" "$first_url" "$demo"
grep -qx "MOBILE_URL::https://care.example.org/api/index.php" "$settings" || fail "the user's address was replaced"

# The next run takes the port of the last one again.
stop "${pids[0]}"
"$device/bin/ping" -c 1 example.org | grep -q " 100% packet loss" || fail "ping up without the server"
demo_start "$demo" "$program" || fail "the server did not start again"
pids+=("$DEMO_PID")
[[ "$DEMO_URL" == "$first_url" ]] || fail "the port changed: $first_url, then $DEMO_URL"

# Without a certificate the program makes its own authority (for tests that start it directly).
own="$work/own"
exec {out}< <(exec "$program" --data "$own" 2>> "$work/own.log")
pids+=("$!")
read -r -t 30 own_url <&"$out" || fail "the program printed no address"
[[ "$own_url" =~ ^https://127\.0\.0\.1:[0-9]+/api/index\.php$ ]] || fail "unexpected address $own_url"
curl -sS --cacert "$own/ca.pem" "${headers[@]}" "$own_url?action=getDrpStores" | grep -q '"success":"yes"' ||
  fail "no TLS answer with the program's own authority"
echo "PASS"
