#!/usr/bin/env bash
# The cluster stack: three MariaDB Galera nodes, several connectors and HAProxy in front of
# both, all on loopback, under one folder (var/cluster for ./mivo stack ... --cluster).
#   cluster.sh up DIR [CONNECTOR_BIN]     start; bootstraps the cluster with the demo data the first time
#   cluster.sh down DIR                   stop everything it started
#   cluster.sh status DIR                 tell what runs (exit code 3 when something is stopped)
#   cluster.sh start DIR CONNECTOR_BIN    for tests: stop and wipe DIR, then up
#   cluster.sh stop DIR                   the same as down
#   cluster.sh stop-connector DIR | start-connector DIR    all connectors (start waits for the front)
#   cluster.sh stop-node DIR N | start-node DIR N          one database node (start waits until synced)
# Environment: MIVO_CLUSTER_CONNECTORS (default 2), MIVO_CLUSTER_PORT (HTTPS front, default
# 8443; a busy port falls back to a free one), MIVO_PASSWD_BIN.
set -euo pipefail

MIVO_ROOT=${MIVO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
MIVO_BUILD=${MIVO_BUILD:-$MIVO_ROOT/build}
# shellcheck source=scripts/lib/stacklib.sh
. "$MIVO_ROOT/scripts/lib/stacklib.sh"

NODES=(1 2 3)
GALERA_PROVIDER=/usr/lib/galera/libgalera_smm.so

usage() {
  echo "usage: cluster.sh up DIR [CONNECTOR_BIN] | down DIR | status DIR | start DIR CONNECTOR_BIN | stop DIR |" \
    "stop-connector DIR | start-connector DIR | stop-node DIR N | start-node DIR N" >&2
  exit 2
}

# --------------------------------------------------------------------------------------
# Ports, made once per folder and kept: the nodes find each other by them.
# --------------------------------------------------------------------------------------

# free_ports N: N distinct free loopback ports, one a line.
free_ports() {
  python3 - "$1" <<'EOF'
import socket, sys
held = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    held.append(s)
print("\n".join(str(s.getsockname()[1]) for s in held))
EOF
}

ports_create() {
  local d=$1 count=$2 https i k p
  local -a free
  [[ $count =~ ^[1-9]$ ]] || die "MIVO_CLUSTER_CONNECTORS must be a number from 1 to 9, not '$count'"
  https=${MIVO_CLUSTER_PORT:-8443}
  if [ "${MIVO_CLUSTER_PORT:-}" = 0 ] || ! port_free "$https"; then
    [ "${MIVO_CLUSTER_PORT:-}" = 0 ] || note "port $https is busy; the HTTPS front takes a free one"
    https=
  fi
  mapfile -t free < <(free_ports $((6 * ${#NODES[@]} + count + 3)))
  k=0
  {
    echo "HTTPS_PORT=${https:-${free[k]}}"
    k=$((k + 1))
    echo "DB_FRONT_PORT=${free[k]}"
    k=$((k + 1))
    echo "CONNECTORS=$count"
    for i in "${NODES[@]}"; do
      for p in PORT GROUP_PORT IST_PORT SST_PORT CHECK_PORT; do
        echo "NODE${i}_$p=${free[k]}"
        k=$((k + 1))
      done
    done
    for ((i = 1; i <= count; i++)); do
      echo "CONNECTOR${i}_PORT=${free[k]}"
      k=$((k + 1))
    done
  } >"$d/ports.env"
}

port() { sed -n "s/^$2=//p" "$1/ports.env"; }

# --------------------------------------------------------------------------------------
# Galera nodes: each node folder D/nodeN is laid out as a single stack's database
# (my.cnf, mariadb/, run/, log/, tmp/), so stacklib's database helpers work on it.
# --------------------------------------------------------------------------------------

node_dir() { printf '%s/node%s' "$1" "$2"; }

node_write_cnf() {
  local d=$1 n=$2 nd members i
  nd=$(node_dir "$d" "$n")
  mkdir -p "$nd/mariadb" "$nd/run" "$nd/log" "$nd/tmp"
  chmod 700 "$nd/run" "$nd/tmp"
  members=
  for i in "${NODES[@]}"; do
    members+="${members:+,}127.0.0.1:$(port "$d" "NODE${i}_GROUP_PORT")"
  done
  cat >"$nd/my.cnf" <<EOF
# Galera node $n of the Mivo cluster stack: loopback ports only.
[mariadbd]
datadir=$nd/mariadb
socket=$(db_socket "$nd")
pid-file=$nd/run/mariadb.pid
log-error=$nd/log/mariadb.err
tmpdir=$nd/tmp
bind-address=127.0.0.1
port=$(port "$d" "NODE${n}_PORT")
skip-name-resolve
default-time-zone=+00:00
character-set-server=utf8mb4
collation-server=utf8mb4_unicode_ci
performance_schema=OFF
innodb_buffer_pool_size=${MIVO_DB_BUFFER_POOL:-128M}
innodb_log_file_size=64M
# a commit is safe once the group has it; the log is written, not flushed, per commit
innodb_flush_log_at_trx_commit=2
max_connections=200
# what Galera needs
binlog_format=ROW
default_storage_engine=InnoDB
innodb_autoinc_lock_mode=2
wsrep_on=ON
wsrep_provider=$GALERA_PROVIDER
wsrep_cluster_name=mivo
wsrep_cluster_address=gcomm://$members
wsrep_node_name=node$n
wsrep_node_address=127.0.0.1:$(port "$d" "NODE${n}_GROUP_PORT")
# On loopback a silent member is gone, not slow: once the others all suspect it (2 s) the group
# drops it, since no member commits until then. The hard limit stays at the default 15 s, so a
# member busy with a state transfer on a loaded machine is not cut off mid-copy.
wsrep_provider_options="gmcast.listen_addr=tcp://127.0.0.1:$(port "$d" "NODE${n}_GROUP_PORT");ist.recv_addr=127.0.0.1:$(port "$d" "NODE${n}_IST_PORT");gcache.size=128M;evs.keepalive_period=PT0.5S;evs.inactive_check_period=PT0.5S;evs.suspect_timeout=PT2S;evs.inactive_timeout=PT15S"
wsrep_sst_method=mariabackup
wsrep_sst_receive_address=127.0.0.1:$(port "$d" "NODE${n}_SST_PORT")

[sst]
# old copy logs stay in the node's log folder, not in /tmp
sst-log-archive-dir=$nd/log/sst

[client]
socket=$(db_socket "$nd")
default-character-set=utf8mb4
EOF
}

node_running() { db_running "$(node_dir "$1" "$2")"; }

# node_state D N: wsrep_local_state_comment (Synced, Donor/Desynced, Joining...), or empty.
node_state() {
  db_sql "$(node_dir "$1" "$2")" -N -e "select variable_value from information_schema.global_status
    where variable_name = 'wsrep_local_state_comment'" 2>/dev/null || true
}

# grastate D N KEY: a value of the node's saved group state (seqno, safe_to_bootstrap, uuid).
grastate() { sed -n "s/^$3:[[:space:]]*//p" "$(node_dir "$1" "$2")/mariadb/grastate.dat" 2>/dev/null; }

# A node stopped by kill -9 has no saved position: read it from InnoDB, as the packaged
# service does before a start, so the node asks the group for the missing writes only (IST).
node_recover_position() {
  local nd=$1 args pos
  args=(--defaults-file="$nd/my.cnf")
  [ "$(id -u)" -eq 0 ] && args+=(--user=root)
  mariadbd "${args[@]}" --wsrep-recover --log-error="$nd/log/recover.err" >/dev/null 2>&1 || true
  pos=$(sed -n 's/.*WSREP: Recovered position: *//p' "$nd/log/recover.err" | tail -1)
  rm -f "$nd/log/recover.err"
  printf '%s' "$pos"
}

# node_start D N [bootstrap]: starts node N and waits until it is Synced.
node_start() {
  local d=$1 n=$2 mode=${3:-} nd pos i state
  local -a args=()
  nd=$(node_dir "$d" "$n")
  node_running "$d" "$n" && return 0
  node_write_cnf "$d" "$n"
  if [ -f "$nd/mariadb/grastate.dat" ] && [ "$(grastate "$d" "$n" seqno)" = -1 ]; then
    pos=$(node_recover_position "$nd")
    [ -n "$pos" ] && args+=(--wsrep-start-position="$pos")
  fi
  [ "$mode" = bootstrap ] && args+=(--wsrep-new-cluster)
  db_start "$nd" "${args[@]}"
  for ((i = 0; i < 1200; i++)); do
    state=$(node_state "$d" "$n")
    [ "$state" = Synced ] && return 0
    node_running "$d" "$n" || break
    sleep 0.1
  done
  tail -20 "$nd/log/mariadb.err" >&2
  die "node $n did not reach Synced (state '${state:-none}', log: $nd/log/mariadb.err)"
}

node_stop() { db_stop "$(node_dir "$1" "$2")" 120; }

# Which node starts the group: the one Galera marked safe (the last to stop cleanly);
# after a crash of all of them, the one holding the most writes.
bootstrap_node() {
  local d=$1 n best=1 bestseq=-2 seq pos
  for n in "${NODES[@]}"; do
    if [ "$(grastate "$d" "$n" safe_to_bootstrap)" = 1 ]; then
      echo "$n"
      return 0
    fi
  done
  for n in "${NODES[@]}"; do
    seq=$(grastate "$d" "$n" seqno)
    if [ "$seq" = -1 ] || [ -z "$seq" ]; then
      pos=$(node_recover_position "$(node_dir "$d" "$n")")
      seq=${pos##*:}
    fi
    if [[ $seq =~ ^-?[0-9]+$ ]] && [ "$seq" -gt "$bestseq" ]; then
      best=$n
      bestseq=$seq
    fi
  done
  note "no node stopped last cleanly; node $best holds the most writes ($bestseq) and starts the group"
  sed -i 's/^safe_to_bootstrap:.*/safe_to_bootstrap: 1/' "$(node_dir "$d" "$best")/mariadb/grastate.dat"
  echo "$best"
}

cluster_running() {
  local n
  for n in "${NODES[@]}"; do
    node_running "$1" "$n" && return 0
  done
  return 1
}

# The first start: node 1 is made and loaded, the others copy it by SST (mariadb-backup).
cluster_bootstrap() {
  local d=$1 gen nd1
  nd1=$(node_dir "$d" 1)
  say "bootstrapping the cluster in $d (node 1, then nodes 2 and 3 by SST)"
  node_write_cnf "$d" 1
  demo_generate "$nd1" &
  gen=$!
  db_init "$nd1"
  node_start "$d" 1 bootstrap
  wait $gen || die "generating the demo data failed"
  cp "$d/secrets.env" "$nd1/secrets.env"
  db_load "$nd1"
  rm -f "$nd1/secrets.env"
  # shellcheck disable=SC1091
  . "$d/secrets.env"
  # The connectors come through HAProxy over TCP: the same account from 127.0.0.1; the
  # health check's account may log in and read status variables, nothing else.
  db_sql "$nd1" "$STACK_DB_NAME" <<EOF || die "creating the cluster's accounts failed"
CREATE OR REPLACE USER '$STACK_CONNECTOR_USER'@'127.0.0.1' IDENTIFIED BY '$MIVO_DB_PASSWORD';
GRANT SELECT, INSERT, UPDATE, DELETE ON \`$STACK_DB_NAME\`.* TO '$STACK_CONNECTOR_USER'@'127.0.0.1';
CREATE OR REPLACE USER 'mivo_check'@'localhost' IDENTIFIED BY '$MIVO_CHECK_PASSWORD';
EOF
  nodes_join "$d" 2 3
}

# nodes_join D N...: starts these nodes one after the other; each waits for a donor and its
# copy. Two joiners at once make the group change its view during a state transfer, which a
# loaded machine can miss (the copy then fails).
nodes_join() {
  local d=$1 n
  shift
  for n in "$@"; do
    node_start "$d" "$n" || die "node $n did not join the cluster"
  done
}

cluster_start_db() {
  local d=$1 first n
  if ! cluster_running "$d"; then
    first=$(bootstrap_node "$d")
    say "starting the cluster from node $first"
    node_start "$d" "$first" bootstrap
  fi
  local -a rest=()
  for n in "${NODES[@]}"; do
    node_running "$d" "$n" || rest+=("$n")
  done
  if [ ${#rest[@]} -gt 0 ]; then
    say "starting node(s) ${rest[*]}"
    nodes_join "$d" "${rest[@]}"
  fi
}

# --------------------------------------------------------------------------------------
# Health checks: one small HTTP service per node (socat runs scripts/lib/clustercheck.sh).
# --------------------------------------------------------------------------------------

checks_start() {
  local d=$1 n nd
  for n in "${NODES[@]}"; do
    nd=$(node_dir "$d" "$n")
    pid_alive "$d/run/check$n.pid" socat && continue
    # shellcheck disable=SC1091
    . "$d/secrets.env"
    printf '[client]\nsocket=%s\nuser=mivo_check\npassword=%s\n' "$(db_socket "$nd")" \
      "$MIVO_CHECK_PASSWORD" | write_private "$nd/check.cnf"
    setsid socat "TCP-LISTEN:$(port "$d" "NODE${n}_CHECK_PORT"),bind=127.0.0.1,reuseaddr,fork" \
      "EXEC:$MIVO_ROOT/scripts/lib/clustercheck.sh $nd/check.cnf" \
      >>"$d/log/check$n.log" 2>&1 </dev/null &
    echo $! >"$d/run/check$n.pid"
  done
}

# --------------------------------------------------------------------------------------
# TLS: the stack's own small CA and the front's certificate, made once.
# --------------------------------------------------------------------------------------

tls_create() {
  local t=$1/tls
  [ -s "$t/front.pem" ] && [ -s "$t/ca.pem" ] && return 0
  say "making the stack's CA and the HTTPS front's certificate"
  mkdir -p "$t"
  chmod 700 "$t"
  (
    umask 077
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
      -subj "/CN=Mivo cluster stack CA" -keyout "$t/ca.key" -out "$t/ca.pem" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -subj "/CN=localhost" -keyout "$t/front.key" -out "$t/front.csr"
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' >"$t/front.ext"
    openssl x509 -req -in "$t/front.csr" -CA "$t/ca.pem" -CAkey "$t/ca.key" -CAcreateserial \
      -days 825 -extfile "$t/front.ext" -out "$t/front.crt"
    cat "$t/front.crt" "$t/front.key" >"$t/front.pem"
    rm -f "$t/front.csr" "$t/front.ext" "$t/ca.srl"
  ) >"$1/log/tls.log" 2>&1 || { cat "$1/log/tls.log" >&2; die "making the certificates failed"; }
  chmod 644 "$t/ca.pem"
}

# --------------------------------------------------------------------------------------
# HAProxy
# --------------------------------------------------------------------------------------

haproxy_write_config() {
  local d=$1 n k count
  count=$(port "$d" CONNECTORS)
  {
    cat <<EOF
# HAProxy of the Mivo cluster stack (written by scripts/cluster.sh)
global
  maxconn 4000
  stats socket $d/run/haproxy.sock mode 600 level admin
  ssl-default-bind-options ssl-min-ver TLSv1.2

defaults
  timeout connect 2s
  timeout client 130s
  timeout server 130s
  timeout check 2s

# The database for the connectors: one writer at a time, so writes never meet a
# certification conflict in normal running; the others wait as backups. A node counts
# only while its check says Synced. Sessions to a node that goes down are cut, and when the
# first node is back its backups' sessions are cut too, so two writers never last.
listen galera
  bind 127.0.0.1:$(port "$d" DB_FRONT_PORT)
  mode tcp
  option tcpka
  retries 2
  option redispatch
  option httpchk GET /
  http-check expect status 200
  default-server inter 1s fastinter 500ms fall 2 rise 2 on-marked-down shutdown-sessions observe layer4 error-limit 1 on-error mark-down
EOF
    for n in "${NODES[@]}"; do
      if [ "$n" = 1 ]; then
        echo "  server node$n 127.0.0.1:$(port "$d" "NODE${n}_PORT") check port $(port "$d" "NODE${n}_CHECK_PORT") on-marked-up shutdown-backup-sessions"
      else
        echo "  server node$n 127.0.0.1:$(port "$d" "NODE${n}_PORT") check port $(port "$d" "NODE${n}_CHECK_PORT") backup"
      fi
    done
    cat <<EOF

# The program's front: TLS ends here; the connectors share the requests while their
# /healthz answers. Only a connection that failed is tried on another connector, never a
# request that reached one (it may have run).
frontend https
  bind 127.0.0.1:$(port "$d" HTTPS_PORT) ssl crt $d/tls/front.pem alpn http/1.1
  mode http
  option forwardfor
  # Behind the front every request comes from its address, so the wrong-token back-off is
  # kept here, per client: past 30 wrong tokens in a minute its requests get 429.
  stick-table type ip size 100k expire 60s store gpc0_rate(60s)
  http-request track-sc0 src
  http-request deny deny_status 429 if { sc0_gpc0_rate gt 30 }
  http-response sc-inc-gpc0(0) if { status 401 }
  default_backend connectors

backend connectors
  mode http
  balance leastconn
  option httpchk GET /healthz
  http-check expect status 200
  retries 2
  retry-on conn-failure
  option redispatch
  default-server inter 1s fastinter 500ms fall 2 rise 2 observe layer4 error-limit 1 on-error mark-down
EOF
    for ((k = 1; k <= count; k++)); do
      echo "  server connector$k 127.0.0.1:$(port "$d" "CONNECTOR${k}_PORT") check"
    done
  } >"$d/haproxy.cfg"
}

haproxy_running() { pid_alive "$1/run/haproxy.pid" haproxy; }

haproxy_start() {
  local d=$1
  haproxy_running "$d" && return 0
  haproxy_write_config "$d"
  haproxy -c -q -f "$d/haproxy.cfg" || die "HAProxy refused $d/haproxy.cfg"
  rm -f "$d/run/haproxy.pid"
  setsid haproxy -f "$d/haproxy.cfg" -D -p "$d/run/haproxy.pid" >>"$d/log/haproxy.log" 2>&1 </dev/null \
    || die "HAProxy did not start (log: $d/log/haproxy.log)"
}

front_url() { printf 'https://localhost:%s' "$(port "$1" HTTPS_PORT)"; }

# front_wait D: until the front answers /healthz through a connector (HAProxy saw one up).
front_wait() {
  local d=$1 i code
  for ((i = 0; i < 300; i++)); do
    code=$(curl -s -o /dev/null -m 2 --cacert "$d/tls/ca.pem" -w '%{http_code}' "$(front_url "$d")/healthz" || true)
    [ "$code" = 200 ] && return 0
    sleep 0.1
  done
  die "the HTTPS front did not answer /healthz with 200 (last answer: $code)"
}

# --------------------------------------------------------------------------------------
# Connectors: each in its own sub-folder (connector.ini, run/), sharing the picture folder.
# --------------------------------------------------------------------------------------

connector_dir() { printf '%s/connector%s' "$1" "$2"; }

connectors_start() {
  local d=$1 bin=$2 k cd
  for ((k = 1; k <= $(port "$d" CONNECTORS); k++)); do
    cd=$(connector_dir "$d" "$k")
    mkdir -p "$cd/run" "$cd/log"
    cat >"$cd/connector.ini" <<EOF
# mivo-connector $k of the cluster stack (written by scripts/cluster.sh): the database
# through HAProxy's writer front, clients through its HTTPS front
listen_address=127.0.0.1
listen_port=$(port "$d" "CONNECTOR${k}_PORT")
port_file=$cd/run/connector.port
token_file=$d/token
db_host=127.0.0.1
db_port=$(port "$d" DB_FRONT_PORT)
db_user=$STACK_CONNECTOR_USER
db_password_file=$d/db_password
db_name=$STACK_DB_NAME
picture_dir=$d/pic
# every client comes through HAProxy's address; HAProxy throttles wrong tokens per client
token_failures_per_minute=100000
EOF
    connector_start "$cd" "$bin"
  done
}

connectors_stop() {
  local d=$1 k
  for ((k = 1; k <= $(port "$d" CONNECTORS); k++)); do
    connector_stop "$(connector_dir "$d" "$k")"
  done
}

# --------------------------------------------------------------------------------------
# Settings files
# --------------------------------------------------------------------------------------

cluster_env_write() {
  local d=$1 bin=$2 n k
  # shellcheck disable=SC1091
  . "$d/secrets.env"
  {
    echo "MIVO_URL=$(front_url "$d")"
    echo "MIVO_CA_FILE=$d/tls/ca.pem"
    echo "MIVO_TOKEN=$MIVO_TOKEN"
    echo "MIVO_DB_SOCKET=$(db_socket "$(node_dir "$d" 1)")"
    echo "MIVO_DB_NAME=$STACK_DB_NAME"
    echo "MIVO_DB_USER=$(admin_user)"
    echo "MIVO_DB_PASSWORD="
    echo "MIVO_DB_DEFAULTS=$(node_dir "$d" 1)/my.cnf"
    echo "MIVO_PIC_DIR=$d/pic"
    echo "MIVO_CONNECTOR_BIN=$bin"
    echo "MIVO_CONNECTOR_CONFIG=$(connector_dir "$d" 1)/connector.ini"
    echo "MIVO_CONNECTOR_DB_USER=$STACK_CONNECTOR_USER"
    echo "MIVO_CONNECTORS=$(port "$d" CONNECTORS)"
    for ((k = 1; k <= $(port "$d" CONNECTORS); k++)); do
      echo "MIVO_CONNECTOR${k}_PID=$(cat "$(connector_dir "$d" "$k")/run/connector.pid" 2>/dev/null)"
      echo "MIVO_CONNECTOR${k}_PORT=$(port "$d" "CONNECTOR${k}_PORT")"
    done
    for n in "${NODES[@]}"; do
      echo "MIVO_NODE${n}_PID=$(cat "$(node_dir "$d" "$n")/run/mariadb.pid" 2>/dev/null)"
      echo "MIVO_NODE${n}_SOCKET=$(db_socket "$(node_dir "$d" "$n")")"
      echo "MIVO_NODE${n}_LOG=$(node_dir "$d" "$n")/log/mariadb.err"
      echo "MIVO_NODE${n}_DEFAULTS=$(node_dir "$d" "$n")/my.cnf"
    done
    echo "MIVO_HAPROXY_SOCKET=$d/run/haproxy.sock"
  } | write_private "$d/env"
}

# --------------------------------------------------------------------------------------
# Commands
# --------------------------------------------------------------------------------------

print_info() {
  local d=$1 url
  url=$(front_url "$d")
  cat <<EOF

  HTTPS front    $url   (POST /v1/desktop?token=..., GET /healthz; CA $d/tls/ca.pem)
  database front 127.0.0.1:$(port "$d" DB_FRONT_PORT)   (HAProxy: one writer node, the others backups)
  nodes          $(for n in "${NODES[@]}"; do printf '127.0.0.1:%s ' "$(port "$d" "NODE${n}_PORT")"; done)
  connectors     $(for ((k = 1; k <= $(port "$d" CONNECTORS); k++)); do printf '127.0.0.1:%s ' "$(port "$d" "CONNECTOR${k}_PORT")"; done)
  token file     $d/token
  client config  $d/client.ini   (mivo-desktop --config $d/client.ini)
  database       mariadb --defaults-file=$(node_dir "$d" 1)/my.cnf $STACK_DB_NAME
  logs           $d/log/, $d/node*/log/, $d/connector*/log/

  Try: curl --cacert $d/tls/ca.pem -X POST --data-binary "select * from cities" "$url/v1/desktop?token=\$(cat $d/token)"
EOF
}

up() {
  local d=$1 bin=${2:-$MIVO_BUILD/connector/mivo-connector} passwd started first=0
  need_tools mariadbd mariadb-install-db mariadb mariadb-backup python3 curl convert haproxy socat openssl
  [ -f "$GALERA_PROVIDER" ] || die "no Galera library at $GALERA_PROVIDER (Debian package galera-4; run ./mivo deps)"
  [ -x "$bin" ] || die "no connector at $bin; build it first:
  cmake --build $MIVO_BUILD --target mivo-connector mivo-passwd   (or ./mivo build)"
  bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
  started=$(date +%s.%N)
  mkdir -p "$d/run" "$d/log"
  chmod 700 "$d/run"
  if [ ! -s "$d/secrets.env" ]; then
    secrets_create "$d"
    echo "MIVO_CHECK_PASSWORD=$(random_hex 16)" >>"$d/secrets.env"
  fi
  secrets_files "$d"
  [ -s "$d/ports.env" ] || ports_create "$d" "${MIVO_CLUSTER_CONNECTORS:-2}"
  tls_create "$d"
  pictures_install "$d" 0 &
  local pics=$!
  if [ ! -d "$(node_dir "$d" 1)/mariadb/mysql" ]; then
    first=1
    cluster_bootstrap "$d"
  else
    cluster_start_db "$d"
  fi
  wait $pics || die "installing the demo pictures failed"
  checks_start "$d"
  haproxy_start "$d"
  say "starting the connectors"
  connectors_start "$d" "$bin"
  front_wait "$d"
  if [ ! -s "$d/client.ini" ]; then
    passwd=${MIVO_PASSWD_BIN:-$(dirname "$(dirname "$bin")")/data/mivo-passwd}
    password_hashes "$d" "$passwd"
    client_ini_write "$d" "$(front_url "$d")" "$d/tls/ca.pem"
  fi
  cluster_env_write "$d" "$bin"
  say "the cluster stack is up ($(python3 -c "import sys; print('%.1f' % (float(sys.argv[2]) - float(sys.argv[1])))" \
    "$started" "$(date +%s.%N)") s$([ $first = 1 ] && echo ', demo data loaded'))"
}

down() {
  local d=$1 n
  [ -s "$d/ports.env" ] || return 0
  haproxy_running "$d" && say "stopping HAProxy"
  stop_pid "$d/run/haproxy.pid" haproxy 10
  say "stopping the connectors"
  connectors_stop "$d"
  for n in "${NODES[@]}"; do
    stop_pid "$d/run/check$n.pid" socat 5
  done
  # one after the other, node 1 last: it is then the one safe to start the group from
  for n in 3 2 1; do
    if node_running "$d" "$n"; then
      say "stopping node $n"
      node_stop "$d" "$n"
    fi
  done
}

status() {
  local d=$1 rc=0 n k state code cd
  [ -s "$d/ports.env" ] || { echo "no cluster stack in $d"; return 3; }
  for n in "${NODES[@]}"; do
    if node_running "$d" "$n"; then
      state=$(node_state "$d" "$n")
      echo "node$n      running (pid $(cat "$(node_dir "$d" "$n")/run/mariadb.pid"), 127.0.0.1:$(port "$d" "NODE${n}_PORT"), ${state:-no answer})"
      [ "$state" = Synced ] || rc=3
    else
      echo "node$n      stopped"
      rc=3
    fi
  done
  for ((k = 1; k <= $(port "$d" CONNECTORS); k++)); do
    cd=$(connector_dir "$d" "$k")
    if connector_running "$cd"; then
      code=$(curl -s -o /dev/null -m 3 -w '%{http_code}' "http://127.0.0.1:$(connector_port "$cd")/healthz" || true)
      echo "connector$k running (pid $(cat "$cd/run/connector.pid"), 127.0.0.1:$(connector_port "$cd"), /healthz $code)"
    else
      echo "connector$k stopped"
      rc=3
    fi
  done
  if haproxy_running "$d"; then
    code=$(curl -s -o /dev/null -m 3 --cacert "$d/tls/ca.pem" -w '%{http_code}' "$(front_url "$d")/healthz" || true)
    echo "haproxy    running (pid $(cat "$d/run/haproxy.pid"), $(front_url "$d") /healthz $code, database front 127.0.0.1:$(port "$d" DB_FRONT_PORT))"
    if [ -S "$d/run/haproxy.sock" ]; then
      echo "show stat" | socat - "UNIX-CONNECT:$d/run/haproxy.sock" 2>/dev/null |
        awk -F, '$1 == "galera" && $2 != "FRONTEND" && $2 != "BACKEND" { printf "  %-10s %s%s\n", $2, $18, ($21 == 1 ? " (backup)" : " (writer)") }' || true
    fi
  else
    echo "haproxy    stopped"
    rc=3
  fi
  return $rc
}

[ $# -ge 2 ] || usage
cmd=$1
check_folder_name "$2"
DIR=$(mkdir -p "$2" && cd "$2" && pwd)

case $cmd in
  up)
    up "$DIR" "${3:-}"
    print_info "$DIR"
    ;;
  down | stop)
    down "$DIR"
    say "the cluster stack is stopped"
    ;;
  status) status "$DIR" ;;
  start)
    [ $# -eq 3 ] || usage
    if [ -n "$(ls -A "$DIR")" ] && [ ! -e "$DIR/ports.env" ]; then
      die "$DIR holds other files; give the cluster stack a folder of its own"
    fi
    down "$DIR"
    find "$DIR" -mindepth 1 -maxdepth 1 ! -name cache -exec rm -rf {} +
    MIVO_CLUSTER_PORT=${MIVO_CLUSTER_PORT:-0} up "$DIR" "$3"
    ;;
  stop-connector) connectors_stop "$DIR" ;;
  start-connector)
    connectors_start "$DIR" "$(env_get "$DIR" MIVO_CONNECTOR_BIN)"
    front_wait "$DIR"
    cluster_env_write "$DIR" "$(env_get "$DIR" MIVO_CONNECTOR_BIN)"
    ;;
  stop-node | start-node)
    [ $# -eq 3 ] && [[ $3 =~ ^[123]$ ]] || usage
    if [ "$cmd" = stop-node ]; then node_stop "$DIR" "$3"; else node_start "$DIR" "$3"; fi
    cluster_env_write "$DIR" "$(env_get "$DIR" MIVO_CONNECTOR_BIN)"
    ;;
  *) usage ;;
esac
