#!/usr/bin/env bash
# The local stack: a private MariaDB (socket only) and mivo-connector, under var/.
#   stack.sh up [--scale]   start (bootstraps the database and loads the demo data the first time)
#     --live                  also feed a new waiting order every 20-40 s (scripts/live-orders.sh)
#   stack.sh down           stop everything it started
#   stack.sh status         tell what runs
#   stack.sh scale          add the scale data (1M customers, 5M orders, 100k products)
#   stack.sh reset          stop and delete var/ (the next "up" starts from fresh demo data)
#   stack.sh up|down|status --cluster   the cluster stack under var/cluster (scripts/cluster.sh)
# Environment: MIVO_BUILD (default ./build), MIVO_PORT (default 8765; a busy port falls back
# to a free one), MIVO_DB_BUFFER_POOL (default 1G).
set -euo pipefail

MIVO_ROOT=${MIVO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
MIVO_BUILD=${MIVO_BUILD:-$MIVO_ROOT/build}
# shellcheck source=scripts/lib/stacklib.sh
. "$MIVO_ROOT/scripts/lib/stacklib.sh"

VAR=$MIVO_ROOT/var
CONNECTOR_BIN=$MIVO_BUILD/connector/mivo-connector
PASSWD_BIN=$MIVO_BUILD/data/mivo-passwd
PORT=${MIVO_PORT:-8765}

print_info() {
  local url
  url="http://127.0.0.1:$(connector_port "$VAR")"
  cat <<EOF

  connector      $url   (POST /v1/desktop?token=..., GET /healthz)
  token file     $VAR/token
  pictures       $url/pic/<name>   (folder $VAR/pic)
  client config  $VAR/client.ini   (mivo-desktop --config $VAR/client.ini)
  database       mariadb --defaults-file=$VAR/my.cnf $STACK_DB_NAME
  logs           $VAR/log/

  Demo log-ins:
EOF
  python3 "$MIVO_ROOT/db/generate.py" --logins | sed 's/^/    /'
  cat <<EOF

  Try: curl -X POST --data-binary "select * from cities" "$url/v1/desktop?token=\$(cat $VAR/token)"
EOF
}

up() {
  local scale=0 live=0 first=0 port started
  for arg in "$@"; do
    case $arg in
      --scale) scale=1 ;;
      --live) live=1 ;;
      *) die "unknown option for up: $arg (known: --scale, --live)" ;;
    esac
  done
  need_tools mariadbd mariadb-install-db mariadb python3 curl convert
  [ -x "$CONNECTOR_BIN" ] || die "no connector at $CONNECTOR_BIN; build it first:
  cmake --build $MIVO_BUILD --target mivo-connector mivo-passwd   (or ./mivo build)"

  if db_running "$VAR" && connector_running "$VAR"; then
    say "the stack is already running"
    [ $scale = 1 ] && db_load_scale "$VAR"
    [ $live = 1 ] && "$MIVO_ROOT/scripts/live-orders.sh" start "$VAR/env"
    print_info
    return 0
  fi
  started=$(date +%s.%N)
  mkdir -p "$VAR/run" "$VAR/log"
  [ -s "$VAR/secrets.env" ] || secrets_create "$VAR"
  secrets_files "$VAR"

  # pictures (made once) while the database boots
  pictures_install "$VAR" 0 &
  local pics=$!
  if [ ! -d "$VAR/mariadb/mysql" ]; then
    first=1
    say "bootstrapping the database in $VAR/mariadb"
    db_write_cnf "$VAR" dev
    demo_generate "$VAR" &
    local gen=$!
    db_init "$VAR"
    db_start "$VAR"
    wait $gen || die "generating the demo data failed"
    say "loading the schema and the demo data"
    db_load "$VAR"
  else
    say "starting MariaDB"
    db_write_cnf "$VAR" dev
    db_start "$VAR"
  fi
  wait $pics || die "installing the demo pictures failed"

  if ! connector_running "$VAR"; then
    port=$PORT
    if ! port_free "$port"; then
      note "port $port is busy; the connector takes a free one"
      port=0
    fi
    connector_write_config "$VAR" "$port"
    say "starting the connector"
    connector_start "$VAR" "$CONNECTOR_BIN"
  fi
  local url
  url="http://127.0.0.1:$(connector_port "$VAR")"
  if [ ! -s "$VAR/client.ini" ]; then
    password_hashes "$VAR" "$PASSWD_BIN"
    client_ini_write "$VAR" "$url"
  else
    # keep what the operator changed; follow the connector's address only
    sed -i "s|^base_url=.*|base_url=$url|" "$VAR/client.ini"
  fi
  env_write "$VAR" "$CONNECTOR_BIN"
  say "the stack is up ($(python3 -c "import sys; print('%.1f' % (float(sys.argv[2]) - float(sys.argv[1])))" \
    "$started" "$(date +%s.%N)") s$([ $first = 1 ] && echo ', demo data loaded'))"
  [ $scale = 1 ] && db_load_scale "$VAR"
  [ $live = 1 ] && "$MIVO_ROOT/scripts/live-orders.sh" start "$VAR/env"
  print_info
}

down() {
  local f name
  # extra processes of the stack first (their pid files sit beside these two)
  for f in "$VAR"/run/*.pid; do
    [ -e "$f" ] || continue
    name=$(basename "$f" .pid)
    case $name in
      mariadb | connector) ;;
      *) stop_pid "$f" "" 15 ;;
    esac
  done
  if connector_running "$VAR"; then
    say "stopping the connector"
  fi
  connector_stop "$VAR"
  if db_running "$VAR"; then
    say "stopping MariaDB"
  fi
  db_stop "$VAR"
  say "the stack is stopped"
}

status() {
  local rc=0
  if db_running "$VAR"; then
    echo "MariaDB    running (pid $(cat "$VAR/run/mariadb.pid"), socket $(db_socket "$VAR"))"
  else
    echo "MariaDB    stopped"
    rc=3
  fi
  if connector_running "$VAR"; then
    local url code
    url="http://127.0.0.1:$(connector_port "$VAR")"
    code=$(curl -s -o /dev/null -m 3 -w '%{http_code}' "$url/healthz" || true)
    echo "connector  running (pid $(cat "$VAR/run/connector.pid"), $url, /healthz $code)"
  else
    echo "connector  stopped"
    rc=3
  fi
  return $rc
}

scale() {
  db_running "$VAR" || up
  db_load_scale "$VAR"
}

reset() {
  down
  # the cluster stack lives in var/ too
  [ -s "$VAR/cluster/ports.env" ] && "$MIVO_ROOT/scripts/cluster.sh" down "$VAR/cluster"
  say "deleting $VAR"
  rm -rf "$VAR"
}

cmd=${1:-}
shift || true
# --cluster anywhere: the cluster stack under var/cluster instead (scripts/cluster.sh)
for arg in "$@"; do
  if [ "$arg" = --cluster ]; then
    case $cmd in
      up | down | status)
        [ $# -eq 1 ] || die "--cluster takes no other option"
        exec "$MIVO_ROOT/scripts/cluster.sh" "$cmd" "$VAR/cluster" "$CONNECTOR_BIN"
        ;;
      *) die "--cluster goes with up, down or status" ;;
    esac
  fi
done
case $cmd in
  up) up "$@" ;;
  down) down ;;
  status) status ;;
  scale) scale ;;
  reset) reset ;;
  *)
    echo "usage: ./mivo stack up [--scale] [--live] | down | status | scale | reset | up|down|status --cluster" >&2
    exit 2
    ;;
esac
