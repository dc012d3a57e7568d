# shellcheck shell=bash
# Shared pieces of the local stack (scripts/stack.sh) and the test stack
# (scripts/teststack.sh): a private MariaDB and a mivo-connector under one folder.
#
# Layout of a stack folder D:
#   D/my.cnf                 MariaDB settings ([mariadbd] and [client]); no TCP, own socket
#   D/mariadb/               data folder
#   D/run/                   mariadb.sock, *.pid, connector.port  (every *.pid is stopped by "down")
#   D/log/                   mariadb.err, connector.log
#   D/pic/                   picture folder the connector serves under /pic/
#   D/cache/                 demo pictures and an empty data folder, made once and kept
#   D/secrets.env            salts, token and the connector's database password (0600)
#   D/token, D/db_password   the same secrets as files for the connector (0600)
#   D/connector.ini          the connector's settings
#   D/client.ini             the desktop program's settings (0600)
#   D/env                    shell lines for tests and benchmarks (MIVO_URL=..., MIVO_TOKEN=...)
#
# Sourced, not run. Needs MIVO_ROOT (the repository).

# mariadbd lives in /usr/sbin, which a normal user's PATH lacks on Debian
PATH=$PATH:/usr/sbin:/sbin

STACK_DB_NAME=mivo
STACK_CONNECTOR_USER=mivo_connector

say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }
note() { printf '    %s\n' "$*" >&2; }
die() {
  printf 'error: %s\n' "$*" >&2
  exit 1
}

need_tools() {
  local missing=() t
  for t in "$@"; do
    command -v "$t" >/dev/null 2>&1 || missing+=("$t")
  done
  [ ${#missing[@]} -eq 0 ] || die "missing programs: ${missing[*]} (run ./mivo deps)"
}

# Random secrets: hex of N bytes, and the client's token form (two lowercase GUIDs).
random_hex() { od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n'; }
random_guid() {
  local h
  h=$(random_hex 16)
  printf '%s-%s-4%s-%x%s-%s' "${h:0:8}" "${h:8:4}" "${h:13:3}" $((0x${h:16:1} & 0x3 | 0x8)) \
    "${h:17:3}" "${h:20:12}"
}
random_token() { printf '%s-%s' "$(random_guid)" "$(random_guid)"; }

# Writes a file readable by its owner only.
write_private() {
  local file=$1
  (umask 077 && cat >"$file.tmp") && chmod 600 "$file.tmp" && mv -f "$file.tmp" "$file"
}

# pid_alive PIDFILE NAME: the process of the pid file runs and is the named program.
pid_alive() {
  local pid
  [ -s "$1" ] || return 1
  pid=$(cat "$1" 2>/dev/null) || return 1
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  kill -0 "$pid" 2>/dev/null || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "$2"
}

# stop_pid PIDFILE NAME SECONDS: TERM, wait, then KILL. Only the process the file names.
stop_pid() {
  local file=$1 name=$2 wait=$3 pid i
  if ! pid_alive "$file" "$name"; then
    rm -f "$file"
    return 0
  fi
  pid=$(cat "$file")
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < wait * 10; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    note "$name ($pid) did not stop in ${wait}s; killing it"
    kill -KILL "$pid" 2>/dev/null || true
    sleep 0.2
  fi
  rm -f "$file"
}

admin_user() { id -un; }

# --------------------------------------------------------------------------------------
# MariaDB
# --------------------------------------------------------------------------------------

db_socket() {
  local d=$1 sock="$1/run/mariadb.sock"
  # a unix socket path must stay under ~107 bytes: deep folders get one in a short temp folder
  if [ ${#sock} -gt 100 ]; then
    if [ ! -s "$d/run/socket-dir" ]; then
      mktemp -d "${TMPDIR:-/tmp}/mivo-db.XXXXXX" >"$d/run/socket-dir"
    fi
    sock="$(cat "$d/run/socket-dir")/mariadb.sock"
  fi
  printf '%s' "$sock"
}

# db_write_cnf D PROFILE: PROFILE "dev" keeps data safe across crashes, "test" trades it
# for speed (the test stack is rebuilt on every start).
db_write_cnf() {
  local d=$1 profile=$2 sock pool durable
  mkdir -p "$d/mariadb" "$d/run" "$d/log" "$d/tmp"
  chmod 700 "$d/run" "$d/tmp"
  sock=$(db_socket "$d")
  if [ "$profile" = test ]; then
    pool=${MIVO_DB_BUFFER_POOL:-128M}
    durable="innodb_flush_log_at_trx_commit=0
innodb_doublewrite=0
innodb_log_file_size=32M
innodb_buffer_pool_dump_at_shutdown=0
innodb_buffer_pool_load_at_startup=0"
  else
    pool=${MIVO_DB_BUFFER_POOL:-1G}
    durable="innodb_flush_log_at_trx_commit=2
innodb_log_file_size=256M"
  fi
  cat >"$d/my.cnf" <<EOF
# Private MariaDB of the Mivo stack: no TCP port, its own socket and data folder.
[mariadbd]
datadir=$d/mariadb
socket=$sock
pid-file=$d/run/mariadb.pid
log-error=$d/log/mariadb.err
tmpdir=$d/tmp
skip-networking
skip-name-resolve
# the client's statements format Unix seconds with from_unixtime() as UTC
default-time-zone=+00:00
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
performance_schema=OFF
innodb_buffer_pool_size=$pool
$durable
max_connections=200

[client]
socket=$sock
default-character-set=utf8mb4
EOF
}

db_sql() {
  local d=$1
  shift
  mariadb --defaults-file="$d/my.cnf" -u "$(admin_user)" "$@"
}

db_ready() { db_sql "$1" -N -e 'select 1' >/dev/null 2>&1; }

db_running() { pid_alive "$1/run/mariadb.pid" mariadbd; }

db_init() {
  local d=$1 args
  args=(--defaults-file="$d/my.cnf" --auth-root-authentication-method=socket
    --auth-root-socket-user="$(admin_user)" --skip-test-db --skip-name-resolve)
  [ "$(id -u)" -eq 0 ] && args+=(--user=root)
  [ -n "${2:-}" ] && args+=(--datadir="$2")
  if ! mariadb-install-db "${args[@]}" >"$d/log/install.log" 2>&1; then
    tail -20 "$d/log/install.log" >&2
    die "mariadb-install-db failed (log: $d/log/install.log)"
  fi
}

# The same as db_init, from a copy of an empty data folder made once in D/cache (the
# bootstrap is the slowest step of a test stack start). Keyed by server version and user.
db_init_cached() {
  local d=$1 key tpl
  key=$( (mariadbd --version; admin_user; grep '^innodb' "$d/my.cnf") | md5sum | cut -c1-12)
  tpl=$d/cache/datadir-$key
  if [ ! -d "$tpl" ]; then
    rm -rf "$d/cache"/datadir-*   # other versions, or one left half-made
    mkdir -p "$d/cache"
    db_init "$d" "$tpl.part"
    mv "$tpl.part" "$tpl"
  fi
  rm -rf "$d/mariadb"
  cp -a "$tpl" "$d/mariadb"
}

# db_start D [SERVER_OPTION...]
db_start() {
  local d=$1 i args
  shift
  if db_running "$d"; then
    return 0
  fi
  args=(--defaults-file="$d/my.cnf")
  [ "$(id -u)" -eq 0 ] && args+=(--user=root)
  args+=("$@")
  rm -f "$d/run/mariadb.pid"
  # own session, no inherited terminal or pipes: it outlives this script and CTest
  setsid mariadbd "${args[@]}" >>"$d/log/mariadb.err" 2>&1 </dev/null &
  for ((i = 0; i < 600; i++)); do
    if [ -s "$d/run/mariadb.pid" ] && db_ready "$d"; then
      return 0
    fi
    if [ $i -gt 10 ] && ! kill -0 $! 2>/dev/null && ! db_running "$d"; then
      break
    fi
    sleep 0.1
  done
  tail -20 "$d/log/mariadb.err" >&2
  die "MariaDB did not start (log: $d/log/mariadb.err)"
}

db_stop() { stop_pid "$1/run/mariadb.pid" mariadbd "${2:-120}"; }

# Creates the database, the schema and the connector's account, then the demo data.
# The demo SQL is made beforehand into D/demo.sql (see demo_generate).
db_load() {
  local d=$1
  # shellcheck disable=SC1091
  . "$d/secrets.env"
  db_sql "$d" -e "CREATE DATABASE $STACK_DB_NAME CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci" \
    || die "could not create the database"
  { printf "SET @connector_password = '%s';\n" "$MIVO_DB_PASSWORD"; cat "$MIVO_ROOT/db/schema.sql"; } |
    db_sql "$d" "$STACK_DB_NAME" || die "loading db/schema.sql failed"
  { printf "SET @salt1 = '%s', @salt2 = '%s', @salt3 = '%s';\n" "$MIVO_SALT1" "$MIVO_SALT2" "$MIVO_SALT3"
    cat "$d/demo.sql"; } | db_sql "$d" "$STACK_DB_NAME" || die "loading the demo data failed"
  rm -f "$d/demo.sql"
}

demo_generate() { python3 "$MIVO_ROOT/db/generate.py" >"$1/demo.sql"; }

# Adds the scale data (1M customers, 5M orders, 100k products) unless already there.
db_load_scale() {
  local d=$1 have start
  have=$(db_sql "$d" -N "$STACK_DB_NAME" -e \
    "select count(*) from orders where id = '5CA1E005-0000-4000-8000-000000000001'")
  if [ "$have" = 1 ]; then
    note "the scale data is already loaded"
    return 0
  fi
  say "loading the scale data (a few minutes)"
  start=$(date +%s)
  python3 "$MIVO_ROOT/db/generate.py" --scale | db_sql "$d" "$STACK_DB_NAME" >/dev/null \
    || die "loading the scale data failed"
  note "scale data loaded in $(($(date +%s) - start)) s"
}

# Secrets of a stack, made once: digest salts, access token, connector's db password.
secrets_create() {
  local d=$1
  write_private "$d/secrets.env" <<EOF
MIVO_SALT1=$(random_hex 16)
MIVO_SALT2=$(random_hex 16)
MIVO_SALT3=$(random_hex 16)
MIVO_TOKEN=$(random_token)
MIVO_DB_PASSWORD=$(random_hex 16)
EOF
}

secrets_files() {
  local d=$1
  # shellcheck disable=SC1091
  . "$d/secrets.env"
  printf '%s\n' "$MIVO_TOKEN" | write_private "$d/token"
  printf '%s' "$MIVO_DB_PASSWORD" | write_private "$d/db_password"
}

# --------------------------------------------------------------------------------------
# Pictures
# --------------------------------------------------------------------------------------

# pictures_install D CLEAN: the demo pictures into D/pic (made once into D/cache/pictures).
# CLEAN=1 empties D/pic first; otherwise pictures already there (uploads) are kept.
pictures_install() {
  local d=$1 clean=$2
  python3 "$MIVO_ROOT/db/generate.py" --pictures "$d/cache/pictures" 2>/dev/null \
    || die "making the demo pictures failed (is imagemagick installed?)"
  [ "$clean" = 1 ] && rm -rf "$d/pic"
  mkdir -p "$d/pic"
  cp -n "$d/cache/pictures/"* "$d/pic/"
}

# A port left in TIME-WAIT by a stopped connector is free for it (it binds with
# SO_REUSEADDR too), so the check binds the same way and a restart keeps its port.
# port_free PORT: true when the connector could listen on PORT.
port_free() {
  python3 - "$1" <<'EOF'
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)
EOF
}

# --------------------------------------------------------------------------------------
# Connector
# --------------------------------------------------------------------------------------

# connector_write_config D PORT   (PORT 0: the connector picks one and writes run/connector.port)
connector_write_config() {
  local d=$1 port=$2
  cat >"$d/connector.ini" <<EOF
# mivo-connector settings of this stack (written by scripts/$(basename "$0"))
listen_address=127.0.0.1
listen_port=$port
port_file=$d/run/connector.port
token_file=$d/token
db_socket=$(db_socket "$d")
db_user=$STACK_CONNECTOR_USER
db_password_file=$d/db_password
db_name=$STACK_DB_NAME
picture_dir=$d/pic
EOF
}

connector_running() { pid_alive "$1/run/connector.pid" mivo-connector; }

connector_port() { cat "$1/run/connector.port" 2>/dev/null || true; }

connector_start() {
  local d=$1 bin=$2 pid i port code
  [ -x "$bin" ] || die "no connector program at $bin (build it: cmake --build BUILD --target mivo-connector)"
  connector_running "$d" && return 0
  rm -f "$d/run/connector.port"
  setsid "$bin" --config "$d/connector.ini" >>"$d/log/connector.log" 2>&1 </dev/null &
  pid=$!
  echo "$pid" >"$d/run/connector.pid"
  for ((i = 0; i < 300; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    port=$(connector_port "$d")
    if [ -n "$port" ]; then
      code=$(curl -s -o /dev/null -m 2 -w '%{http_code}' "http://127.0.0.1:$port/healthz" || true)
      [ "$code" = 200 ] && return 0
    fi
    sleep 0.1
  done
  tail -20 "$d/log/connector.log" >&2
  if kill -0 "$pid" 2>/dev/null; then
    stop_pid "$d/run/connector.pid" mivo-connector 5
    die "the connector did not answer /healthz with 200 (log: $d/log/connector.log)"
  fi
  rm -f "$d/run/connector.pid"
  die "the connector stopped at start (log: $d/log/connector.log)"
}

connector_stop() { stop_pid "$1/run/connector.pid" mivo-connector 15; }

# --------------------------------------------------------------------------------------
# Settings files
# --------------------------------------------------------------------------------------

# password_hashes D PASSWD_BIN: argon2id hashes of the demo master and tools passwords
# into D/run/hashes (two lines; empty when mivo-passwd is not built).
password_hashes() {
  local d=$1 passwd=$2
  if [ -x "$passwd" ]; then
    { "$passwd" 12345678 && "$passwd" 1234; } | write_private "$d/run/hashes.tmp" \
      || die "mivo-passwd failed"
  else
    note "no mivo-passwd at $passwd: the client settings get no password hashes"
    printf '\n\n' | write_private "$d/run/hashes.tmp"
  fi
  mv -f "$d/run/hashes.tmp" "$d/run/hashes"
}

# client_ini_write D URL [CA_FILE]: the desktop program's settings with the demo log-in;
# CA_FILE is the certificate authority an https URL is checked against.
client_ini_write() {
  local d=$1 url=$2 ca=${3:-} master_hash tools_hash
  # shellcheck disable=SC1091
  . "$d/secrets.env"
  master_hash=$(sed -n 1p "$d/run/hashes")
  tools_hash=$(sed -n 2p "$d/run/hashes")
  write_private "$d/client.ini" <<EOF
[connector]
base_url=$url
token=$MIVO_TOKEN
connect_timeout_s=5
timeout_s=120
${ca:+ca_file=$ca
}
[pictures]
base_url=$url

[login]
master_user=MIVO
master_password_hash="$master_hash"
tools_password_hash="$tools_hash"
salt1=$MIVO_SALT1
salt2=$MIVO_SALT2
salt3=$MIVO_SALT3

[boleto]
pix_key=financeiro@mivo.com.br

[monitor]
alert_sound=true
EOF
}

# env_write D BIN: shell lines describing the running stack (tests and benchmarks read them).
env_write() {
  local d=$1 bin=$2
  # shellcheck disable=SC1091
  . "$d/secrets.env"
  cat >"$d/env.tmp" <<EOF
MIVO_URL=http://127.0.0.1:$(connector_port "$d")
MIVO_TOKEN=$MIVO_TOKEN
MIVO_DB_SOCKET=$(db_socket "$d")
MIVO_DB_NAME=$STACK_DB_NAME
MIVO_DB_USER=$(admin_user)
MIVO_DB_PASSWORD=
MIVO_DB_DEFAULTS=$d/my.cnf
MIVO_PIC_DIR=$d/pic
MIVO_CONNECTOR_PID=$(cat "$d/run/connector.pid" 2>/dev/null)
MIVO_CONNECTOR_CONFIG=$d/connector.ini
MIVO_CONNECTOR_BIN=$bin
MIVO_CONNECTOR_DB_USER=$STACK_CONNECTOR_USER
MIVO_MARIADB_PID=$(cat "$d/run/mariadb.pid" 2>/dev/null)
EOF
  chmod 600 "$d/env.tmp"
  mv -f "$d/env.tmp" "$d/env"
}

# env_get D KEY
env_get() { sed -n "s/^$2=//p" "$1/env" 2>/dev/null | head -1; }

# A folder name goes unquoted into the env lines and settings files.
check_folder_name() {
  [[ $1 =~ ^[A-Za-z0-9._/+@:-]+$ ]] || die "use a folder path of letters, digits and ._/+@:- only: $1"
}
