#!/usr/bin/env bash
# The run script's web manager listener (scripts/webmanager-listener.sh) with the real program in
# two run folders: the first serves 127.0.0.1 only on its configured port; the second, configured
# with the same port, gets the next free one and really serves there; a port held by a
# connection's own end is not taken as free; a program that cannot bind is reported as not
# listening instead of being announced.
#   tst_runlistener.sh <VardeonWebManager program> <source folder>
set -euo pipefail
program="$1"
source "$2/scripts/webmanager-listener.sh"
shipped="$2/webmanager/etc/VardeonWebManager.ini"

work="$(mktemp -d "${TMPDIR:-/tmp}/runlistener.XXXXXX")"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A run folder's web manager with the shipped configuration on port $2.
layout() {
  local folder="$work/$1"
  mkdir -p "$folder/VardeonWebManager/bin/conf"
  cp "$program" "$folder/VardeonWebManager/bin/VardeonWebManager"
  sed "s/^port=8080/port=$2/" "$shipped" > "$folder/VardeonWebManager/bin/conf/VardeonWebManager.ini"
  echo "$folder/VardeonWebManager/bin/conf/VardeonWebManager.ini"
}
# Starts the web manager of run folder $1; sets PID, LOG and OFFSET.
start() {
  LOG="$work/$1/webmanager.log"
  OFFSET="$(stat -c %s "$LOG" 2>/dev/null || echo 0)"
  "$work/$1/VardeonWebManager/bin/VardeonWebManager" 2>>"$LOG" &
  PID=$!
  pids+=("$PID")
}
served() {
  [[ "$(curl -s -o /dev/null -w '%{http_code}' "http://$1:$2/pages/css/style.css")" == 200 ]]
}

# A port nobody listens on, nor on the one above it, below the ports the system gives the ends of
# connections (another test's connection may take one of those at any moment).
ephemeral_low="$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range)"
((ephemeral_low > 12000)) || fail "the system's own ports start at $ephemeral_low: adapt this test"
port=0
for _ in $(seq 1 50); do
  candidate=$((10000 + RANDOM % (ephemeral_low - 10002)))
  if ! webmanager_port_taken 127.0.0.1 "$candidate" && ! webmanager_port_taken 127.0.0.1 $((candidate + 1)); then
    port=$candidate
    break
  fi
done
((port)) || fail "no free port found"

# The first run: its own port, this machine only, the file's CR LF line ends kept.
first="$(layout first "$port")"
grep -q $'\r$' "$first" || fail "the shipped configuration has no CR LF line ends any more: adapt this test"
said="$(webmanager_listener "$first")" || fail "no listener for the first run"
webmanager_listener "$first" > /dev/null
[[ -z "$said" ]] || fail "a free port was reported: $said"
[[ "$WEBMANAGER_HOST:$WEBMANAGER_PORT" == "127.0.0.1:$port" ]] || fail "first run: $WEBMANAGER_HOST:$WEBMANAGER_PORT"
[[ "$(webmanager_value "$first" listener host)" == 127.0.0.1 ]] || fail "the host was not set to 127.0.0.1"
[[ "$(grep -c $'\r$' "$first")" == "$(wc -l < "$first")" ]] || fail "line ends were changed"
start first
webmanager_wait "$PID" "$LOG" "$OFFSET" 127.0.0.1 "$port" || fail "the first web manager does not answer"
served 127.0.0.1 "$port" || fail "the first web manager serves no page"
ss -Hltn "sport = :$port" | grep -q "127.0.0.1:$port" || fail "not bound to 127.0.0.1: $(ss -Hltn "sport = :$port")"
first_pid=$PID

# A second run folder configured with the same port: the next free one, said plainly, written.
second="$(layout second "$port")"
said="$(webmanager_listener "$second")" || fail "no listener for the second run"
webmanager_listener "$second" > /dev/null
[[ "$WEBMANAGER_PORT" == $((port + 1)) ]] || fail "second run got port $WEBMANAGER_PORT"
[[ "$said" == *"port $port on 127.0.0.1 is taken"*"now uses $((port + 1))"* ]] || fail "unexpected message: $said"
[[ "$(webmanager_value "$second" listener port)" == $((port + 1)) ]] || fail "the new port was not written"
start second
webmanager_wait "$PID" "$LOG" "$OFFSET" 127.0.0.1 "$WEBMANAGER_PORT" || fail "the second web manager does not answer"
served 127.0.0.1 "$WEBMANAGER_PORT" || fail "the second web manager serves no page"
kill -0 "$first_pid" || fail "the first web manager ended"

# A port held by a connection's own end, where nothing listens: taken too, as the web manager
# could not listen there. (Only the choice is checked: the port above it is one the system gives
# to connections, which another test's may take before a web manager would listen there.)
exec 4<>"/dev/tcp/127.0.0.1/$port"
held="$(ss -Htn state established "dport = :$port" | awk '$3 ~ /^127\.0\.0\.1:/ { sub(/.*:/, "", $3); print $3; exit }')"
[[ -n "$held" ]] || fail "no connection to the first web manager to borrow a port from"
fourth="$(layout fourth "$held")"
webmanager_listener "$fourth" > /dev/null || fail "no listener for a held port"
[[ "$WEBMANAGER_PORT" != "$held" ]] || fail "port $held, held by a connection, was taken as free"
exec 4<&-

# A web manager started on a taken port anyway (the port was taken after the choice): not
# reported as serving.
third="$(layout third "$port")"
webmanager_set "$third" listener host 127.0.0.1
start third
if webmanager_wait "$PID" "$LOG" "$OFFSET" 127.0.0.1 "$port"; then
  fail "a web manager that cannot bind was taken as listening"
fi
grep -q "Cannot bind" "$LOG" || fail "the third web manager did not log its failure"
echo "PASS"
