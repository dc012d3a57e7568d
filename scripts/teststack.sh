#!/usr/bin/env bash
# The test stack (CTest fixture): a private MariaDB and a connector on a free loopback port,
# with the schema and the demo data, in folder DIR.
#   teststack.sh start DIR CONNECTOR_BIN   (a stack still running in DIR is stopped first)
#   teststack.sh stop DIR
#   teststack.sh stop-connector DIR | start-connector DIR
#   teststack.sh stop-db DIR | start-db DIR
#   teststack.sh load-scale DIR            add the scale data (for benchmarks)
# DIR/env, DIR/client.ini and DIR/connector.ini describe the running stack; the database
# admin for test setup is MIVO_DB_USER over MIVO_DB_SOCKET (socket login, no password).
set -euo pipefail

MIVO_ROOT=${MIVO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
# shellcheck source=scripts/lib/stacklib.sh
. "$MIVO_ROOT/scripts/lib/stacklib.sh"

usage() {
  echo "usage: teststack.sh start DIR CONNECTOR_BIN | stop DIR | stop-connector DIR | start-connector DIR | stop-db DIR | start-db DIR | load-scale DIR" >&2
  exit 2
}

absolute() { (mkdir -p "$1" && cd "$1" && pwd); }

stop_all() {
  local d=$1
  connector_stop "$d"
  db_stop "$d" 60
}

start() {
  local d=$1 bin=$2 t0 gen pics hashes passwd
  t0=$(date +%s%N)
  need_tools mariadbd mariadb-install-db mariadb python3 curl convert
  [ -x "$bin" ] || die "no connector program at $bin"
  bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
  if [ -n "$(ls -A "$d")" ] && [ ! -e "$d/.mivo-teststack" ] && [ ! -e "$d/my.cnf" ]; then
    die "$d holds other files; give the test stack a folder of its own"
  fi
  stop_all "$d"
  # a fresh stack every time; only the cache (empty data folder, pictures) survives
  find "$d" -mindepth 1 -maxdepth 1 ! -name cache ! -name .mivo-teststack -exec rm -rf {} +
  touch "$d/.mivo-teststack"
  mkdir -p "$d/run" "$d/log"
  secrets_create "$d"
  secrets_files "$d"
  db_write_cnf "$d" test

  passwd=${MIVO_PASSWD_BIN:-$(dirname "$(dirname "$bin")")/data/mivo-passwd}
  # the slow steps side by side: data, pictures and hashes while the server boots
  demo_generate "$d" &
  gen=$!
  pictures_install "$d" 1 &
  pics=$!
  password_hashes "$d" "$passwd" &
  hashes=$!
  db_init_cached "$d"
  db_start "$d"
  wait $gen || die "generating the demo data failed"
  db_load "$d"
  wait $pics || die "installing the demo pictures failed"

  connector_write_config "$d" 0
  connector_start "$d" "$bin"
  # the port stays the same across stop-connector / start-connector
  sed -i "s|^listen_port=.*|listen_port=$(connector_port "$d")|" "$d/connector.ini"
  wait $hashes || die "making the password hashes failed"
  client_ini_write "$d" "http://127.0.0.1:$(connector_port "$d")"
  env_write "$d" "$bin"
  echo "test stack up in $d: $(env_get "$d" MIVO_URL) ($((($(date +%s%N) - t0) / 1000000)) ms)"
}

[ $# -ge 2 ] || usage
cmd=$1
check_folder_name "$2"
DIR=$(absolute "$2")

case $cmd in
  start)
    [ $# -eq 3 ] || usage
    start "$DIR" "$3"
    ;;
  stop)
    stop_all "$DIR"
    echo "test stack in $DIR stopped"
    ;;
  stop-connector)
    connector_stop "$DIR"
    if [ -s "$DIR/env" ]; then env_write "$DIR" "$(env_get "$DIR" MIVO_CONNECTOR_BIN)"; fi
    ;;
  start-connector)
    [ -s "$DIR/env" ] || die "no test stack in $DIR"
    connector_start "$DIR" "$(env_get "$DIR" MIVO_CONNECTOR_BIN)"
    env_write "$DIR" "$(env_get "$DIR" MIVO_CONNECTOR_BIN)"
    ;;
  stop-db)
    db_stop "$DIR" 60
    if [ -s "$DIR/env" ]; then env_write "$DIR" "$(env_get "$DIR" MIVO_CONNECTOR_BIN)"; fi
    ;;
  start-db)
    [ -s "$DIR/my.cnf" ] || die "no test stack in $DIR"
    db_start "$DIR"
    env_write "$DIR" "$(env_get "$DIR" MIVO_CONNECTOR_BIN)"
    ;;
  load-scale)
    db_running "$DIR" || die "no running test stack in $DIR"
    db_load_scale "$DIR"
    ;;
  *) usage ;;
esac
