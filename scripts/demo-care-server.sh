# The demo care server beside the tablet application, sourced by scripts/run.sh (and by its test).
#
#   demo_certificates <folder>            a throw-away authority and a server certificate for
#                                         127.0.0.1 in <folder>/tls, made at the first run
#   demo_start <folder> <program>         starts the server on 127.0.0.1 with that certificate,
#                                         on the port of the last run when it is free;
#                                         sets DEMO_URL and DEMO_PID
#   demo_preset_url <settings file> <url> <folder>
#                                         writes MOBILE_URL into the tablet's settings when it
#                                         has none (or still holds the demo address of an
#                                         earlier run); a different address stays untouched
#   demo_network_standin <device root> <url>
#                                         the device's ping, which the tablet uses to decide
#                                         whether it is online: up while the server answers
#
# The authority's private key is deleted once it has signed the server certificate, so the
# trusted authority (<folder>/tls/ca.pem, given to the tablet in VARDEON_EXTRA_CA_FILE) can sign
# nothing else.

demo_certificates() {
  local tls="$1/tls"
  if [[ -f "$tls/ca.pem" && -f "$tls/server.pem" && -f "$tls/server.key" ]] &&
    openssl x509 -checkend 86400 -noout -in "$tls/server.pem" >/dev/null 2>&1; then
    return 0
  fi
  rm -rf "$tls"
  install -d -m 700 "$tls"
  (
    umask 077
    set -e
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 3650 \
      -subj "/CN=Vardeon Demo CA" -keyout "$tls/ca.key" -out "$tls/ca.pem" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
      2>/dev/null
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
      -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
    printf '%s\n' "subjectAltName=IP:127.0.0.1,DNS:localhost" "basicConstraints=critical,CA:FALSE" \
      "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" > "$tls/server.ext"
    openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -set_serial 0x"$(openssl rand -hex 8)" \
      -days 825 -extfile "$tls/server.ext" -out "$tls/server.pem" 2>/dev/null
  )
  local made=$?
  rm -f "$tls/ca.key" "$tls/server.csr" "$tls/server.ext"
  if [[ $made -ne 0 ]]; then
    echo "demo: cannot make the demo certificates in $tls" >&2
    return 1
  fi
  chmod 644 "$tls/ca.pem" "$tls/server.pem"
}

# Starts the server on one port; on success DEMO_URL and DEMO_PID are set.
demo_start_on() {
  local folder="$1" program="$2" port="$3" fd
  exec {fd}< <(exec "$program" --data "$folder" --port "$port" --certificate "$folder/tls/server.pem" \
    --key "$folder/tls/server.key" 2>>"$folder/server.log")
  DEMO_PID=$!
  DEMO_URL=""
  if ! read -r -t 30 DEMO_URL <&"$fd" || [[ "$DEMO_URL" != https://127.0.0.1:* ]]; then
    kill "$DEMO_PID" 2>/dev/null || true
    wait "$DEMO_PID" 2>/dev/null || true
    exec {fd}<&-
    DEMO_PID=""
    DEMO_URL=""
    return 1
  fi
  # The server writes nothing more on its standard output; the descriptor stays open with it.
}

demo_start() {
  local folder="$1" program="$2" port=0
  mkdir -p "$folder"
  [[ -f "$folder/port" ]] && port="$(tr -cd '0-9' < "$folder/port")"
  if ! demo_start_on "$folder" "$program" "${port:-0}"; then
    [[ "${port:-0}" != 0 ]] && demo_start_on "$folder" "$program" 0 || {
      echo "demo: the demo care server did not start, see $folder/server.log" >&2
      return 1
    }
  fi
  port="${DEMO_URL#https://127.0.0.1:}"
  echo "${port%%/*}" > "$folder/port"
}

demo_preset_url() {
  local settings="$1" url="$2" folder="$3" current previous=""
  [[ -f "$folder/url" ]] && previous="$(cat "$folder/url")"
  install -d -m 700 "$(dirname "$settings")"
  current="$( (grep -a '^MOBILE_URL::' "$settings" 2>/dev/null || true) | head -n 1)"
  current="${current#MOBILE_URL::}"
  if [[ -z "$current" ]]; then
    (umask 077 && printf 'MOBILE_URL::%s\n' "$url" >> "$settings")
  elif [[ "$current" == "$previous" && "$current" != "$url" ]]; then
    local edited="$settings.demo-$$"
    (umask 077 && awk -v url="$url" \
      '/^MOBILE_URL::/ && !done { print "MOBILE_URL::" url; done = 1; next } { print }' \
      "$settings" > "$edited") && mv -f "$edited" "$settings"
  fi
  echo "$url" > "$folder/url"
}

demo_network_standin() {
  local device="$1" url="$2" port
  port="${url#https://127.0.0.1:}"
  port="${port%%/*}"
  mkdir -p "$device/bin"
  cat > "$device/bin/ping" <<EOF
#!/usr/bin/env bash
# Stand-in for the tablet's ping on a host run (written by scripts/run.sh): the network counts
# as up while the demo care server on port $port accepts connections.
if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then
  echo "1 packets transmitted, 1 received, 0% packet loss, time 0ms"
else
  echo "1 packets transmitted, 0 received, 100% packet loss, time 0ms"
fi
EOF
  chmod 755 "$device/bin/ping"
}
