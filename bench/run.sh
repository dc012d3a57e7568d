#!/usr/bin/env bash
# Runs one benchmark: bench/run.sh NAME [ARGS...]   (./mivo bench NAME builds first)
# To add one: write a run_NAME function below and list it in BENCHES.
set -euo pipefail

ROOT=${MIVO_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
BUILD=${MIVO_BUILD:-${MIVO_BUILD_DIR:-$ROOT/build}}

BENCHES=(decode)

need() {
  [ -x "$1" ] || { echo "bench: $1 is not built (run ./mivo build)" >&2; exit 1; }
}

# decode [ROWS...]: connector answers decoded into a record set vs simdjson's parse
run_decode() {
  need "$BUILD/bench/decode/mivo-bench-decode"
  "$BUILD/bench/decode/mivo-bench-decode" "$@"
}

name=${1:-}
if [ -z "$name" ] || ! declare -F "run_$name" >/dev/null; then
  echo "usage: bench/run.sh NAME [ARGS...]; NAME is one of: ${BENCHES[*]}" >&2
  exit 2
fi
shift
"run_$name" "$@"
