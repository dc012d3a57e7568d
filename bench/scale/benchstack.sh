# shellcheck shell=bash
# The benchmarks' stack: scripts/teststack.sh in one folder with the scale data (1M
# customers, 5M orders, 100k products). Loading takes minutes, so the folder is kept and
# reused: a later run starts its database again, starts this build's connector and brings
# the indexes in line with db/schema.sql. Sourced by bench/run.sh (needs ROOT and BUILD).
#   MIVO_BENCH_STACK   the folder (default BUILD/bench/stack)
#   MIVO_BENCH_KEEP=1  leave the stack running after the benchmark
#   MIVO_DB_BUFFER_POOL  InnoDB buffer pool of a new stack (default 2G: the large tables fit)

BENCH_STACK=${MIVO_BENCH_STACK:-$BUILD/bench/stack}

bench_stack_down() {
  if [ "${MIVO_BENCH_KEEP:-0}" != 1 ]; then
    "$ROOT/scripts/teststack.sh" stop "$BENCH_STACK" >&2 || true
  fi
}

bench_stack_up() {
  local ts=$ROOT/scripts/teststack.sh bin=$BUILD/connector/mivo-connector
  [ -x "$bin" ] || { echo "bench: $bin is not built (run ./mivo build)" >&2; exit 1; }
  mkdir -p "$BENCH_STACK"
  # one benchmark at a time on this stack
  exec 9>"$BENCH_STACK.lock"
  flock 9 # the servers started below must not inherit it (MIVO_BENCH_KEEP leaves them running)
  trap bench_stack_down EXIT
  if [ -s "$BENCH_STACK/env" ] && [ -s "$BENCH_STACK/my.cnf" ] && [ -d "$BENCH_STACK/mariadb/mivo" ]; then
    echo "bench: reusing the stack in $BENCH_STACK" >&2
    "$ts" start-db "$BENCH_STACK" >&2 9>&-
    # always this build's connector, started afresh
    "$ts" stop-connector "$BENCH_STACK" >&2
    sed -i "s|^MIVO_CONNECTOR_BIN=.*|MIVO_CONNECTOR_BIN=$bin|" "$BENCH_STACK/env"
    "$ts" start-connector "$BENCH_STACK" >&2 9>&-
  else
    MIVO_DB_BUFFER_POOL=${MIVO_DB_BUFFER_POOL:-2G} "$ts" start "$BENCH_STACK" "$bin" >&2 9>&-
  fi
  "$ts" load-scale "$BENCH_STACK" >&2
  python3 "$ROOT/bench/scale/syncindexes.py" "$BENCH_STACK" >&2
}

# What else runs on the machine while we measure.
bench_machine_note() {
  local cores
  cores=$(nproc)
  printf 'machine: %s cores, load average %s; running now: %s compiler process(es), %s MariaDB server(s), %s connector(s)\n\n' \
    "$cores" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(pgrep -c -x cc1plus || true)" \
    "$(pgrep -c -x mariadbd || true)" "$(pgrep -c -f '[m]ivo-connector --config' || true)"
}
