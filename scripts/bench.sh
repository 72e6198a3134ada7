#!/usr/bin/env bash
# The full benchmark run: builds udb_bench in Release (build-release/) and runs
# every workload on udb (through the table session and through the dataset
# components) and on SQLite with N records (default 100000), then prints the
# table of times and ratios (workload | udb (session) | udb-dataset |
# sqlite-default | sqlite-nojournal | ratio session | ratio dataset). Extra
# arguments go to Google Benchmark, e.g.
#   bash scripts/bench.sh --benchmark_filter='post|locate'
# Files are written to a temporary folder that is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BENCH_BUILD_DIR:-build-release}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_BUILD_APP=OFF >/dev/null
cmake --build "$BUILD_DIR" --target udb_bench -j"$(nproc)"
export QUILLORY_BENCH_N="${QUILLORY_BENCH_N:-100000}"
"$BUILD_DIR/bin/udb_bench" --benchmark_color=false "$@"
