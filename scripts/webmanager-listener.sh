# The web manager's listener in a run folder, sourced by scripts/run.sh (and by its test).
#
#   webmanager_value <ini> <group> <key>  the key's value in the group, without a trailing
#                                         comment or blanks
#   webmanager_listener <ini>             on a desktop the web manager serves this machine only:
#                                         a configuration listening on every address is set to
#                                         127.0.0.1; when its port is taken (another run, another
#                                         program), the next free port above it is written to the
#                                         configuration and a line says so. Sets WEBMANAGER_HOST
#                                         and WEBMANAGER_PORT
#   webmanager_wait <pid> <log> <offset> <host> <port>
#                                         waits until the web manager started as <pid> listens
#                                         there; fails when its log (from byte <offset> on) says
#                                         that it could not listen, when it ended, or after 30 s
#
# The program itself listens where its configuration says and only logs a failure to bind, so
# the script decides the port before the start and checks the listener after it.

webmanager_value() {
  sed -n "/^\[$2\]/,/^\[/s/^$3[[:space:]]*=[[:space:]]*\([^;]*\).*/\1/p" "$1" | head -n 1 | tr -d '[:space:]'
}

# Sets key $3 of group [$2] to $4: replaces its line, or adds one under the group's name. The
# file's line ends (the shipped file has CR LF) are kept.
webmanager_set() {
  local ini="$1" group="$2" key="$3" value="$4" cr=""
  grep -q $'\r$' "$ini" && cr=$'\r'
  if grep -q "^$key[[:space:]]*=" <(sed -n "/^\[$group\]/,/^\[/p" "$ini"); then
    sed -i "/^\[$group\]/,/^\[/s/^$key[[:space:]]*=.*/$key=$value$cr/" "$ini"
  else
    sed -i "s/^\[$group\]\r\?$/&\n$key=$value$cr/" "$ini"
  fi
}

# True when host $1, port $2 cannot be listened on: something accepts connections there, or a
# socket of this machine holds that address and port as its own end (a connection's end that the
# system chose, say), which a listener cannot share. A socket in TIME-WAIT does not count: the
# web manager may listen over it.
webmanager_port_taken() {
  timeout 2 bash -c "exec 3<>'/dev/tcp/$1/$2'" 2>/dev/null && return 0
  ss -Htan "sport = :$2" 2>/dev/null | awk -v port="$2" -v host="$1" '
    $1 != "TIME-WAIT" && ($4 == host ":" port || $4 == "0.0.0.0:" port || $4 == "*:" port ||
      $4 == "[::]:" port || $4 == "[::ffff:" host "]:" port) { held = 1 }
    END { exit !held }'
}

webmanager_listener() {
  local ini="$1" host port wanted
  host="$(webmanager_value "$ini" listener host)"
  if [[ -z "$host" || "$host" == 0.0.0.0 ]]; then
    host=127.0.0.1
    webmanager_set "$ini" listener host "$host"
  fi
  wanted="$(webmanager_value "$ini" listener port)"
  wanted="${wanted:-8080}"
  port="$wanted"
  while webmanager_port_taken "$host" "$port"; do
    port=$((port + 1))
    if ((port > wanted + 100)); then
      echo "run: the web manager's port $wanted on $host is taken, and so are the 100 ports above it." >&2
      return 1
    fi
  done
  if [[ "$port" != "$wanted" ]]; then
    webmanager_set "$ini" listener port "$port"
    echo "run: port $wanted on $host is taken (another run or program listens there): the web manager now uses $port, written to $ini"
  fi
  WEBMANAGER_HOST="$host"
  WEBMANAGER_PORT="$port"
}

webmanager_wait() {
  local pid="$1" log="$2" offset="$3" host="$4" port="$5" i
  for ((i = 0; i < 150; i++)); do
    if tail -c +"$((offset + 1))" "$log" 2>/dev/null | grep -q "Cannot bind\|Cannot start serving"; then
      return 1
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    # Its own listening socket: another program may have taken the port meanwhile.
    ss -Hltnp "sport = :$port" 2>/dev/null | grep -q "$host:$port .*pid=$pid," && return 0
    sleep 0.2
  done
  return 1
}
