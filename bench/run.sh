#!/usr/bin/env bash
# Runs one benchmark: bench/run.sh NAME [ARGS...]   (./mivo bench NAME builds first)
# To add one: write a run_NAME function below and list it in BENCHES.
set -euo pipefail

ROOT=${MIVO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
BUILD=${MIVO_BUILD:-${MIVO_BUILD_DIR:-$ROOT/build}}

BENCHES=(decode connector memory scale lookup)

need() {
  [ -x "$1" ] || { echo "bench: $1 is not built (run ./mivo build)" >&2; exit 1; }
}

# decode [ROWS...]: connector answers decoded into a record set vs simdjson's parse
run_decode() {
  need "$BUILD/bench/decode/mivo-bench-decode"
  "$BUILD/bench/decode/mivo-bench-decode" "$@"
}

# The stack with the scale data that connector, scale and lookup measure against.
# shellcheck source=bench/scale/benchstack.sh
. "$ROOT/bench/scale/benchstack.sh"

# connector [--samples N] [--seconds S] [--operators N] [--operator-seconds S] [--only PHASE]:
# latency, throughput, a million rows and 1000 polling operators, against the C API and
# the mariadb client
run_connector() {
  need "$BUILD/bench/connector/mivo-bench-connector"
  bench_stack_up
  bench_machine_note
  "$BUILD/bench/connector/mivo-bench-connector" "$BENCH_STACK" "$@"
}

# memory [--cell-mb N] [--connections N] [--compare URL PID]: the connector's resident
# memory around huge cells, sixteen of them at once and 2,000 idle connections with bodies
run_memory() {
  bench_stack_up
  bench_machine_note
  python3 "$ROOT/bench/connector/memory.py" "$BENCH_STACK" "$@"
}

# scale [--runs N]: server time and plan of every statement against the large tables, then
# the customers lookup end to end (when the client is built)
run_scale() {
  need "$BUILD/bench/scale/mivo-bench-scale"
  bench_stack_up
  bench_machine_note
  "$BUILD/bench/scale/mivo-bench-scale" "$BENCH_STACK" "$@"
  if [ -x "$BUILD/bench/lookup/mivo-bench-lookup" ]; then
    echo
    "$BUILD/bench/lookup/mivo-bench-lookup" "$BENCH_STACK"
  fi
}

# lookup [--rounds N] [--by phone|name]: every customer in the lookup dialog
run_lookup() {
  need "$BUILD/bench/lookup/mivo-bench-lookup"
  bench_stack_up
  bench_machine_note
  "$BUILD/bench/lookup/mivo-bench-lookup" "$BENCH_STACK" "$@"
}

name=${1:-}
if [ -z "$name" ] || ! declare -F "run_$name" >/dev/null; then
  echo "usage: bench/run.sh NAME [ARGS...]; NAME is one of: ${BENCHES[*]}" >&2
  exit 2
fi
shift
"run_$name" "$@"
