#!/usr/bin/env bash
# Short run of every fuzz target: builds them with clang (libFuzzer, ASan,
# UBSan) in a build folder of their own, generates the database seeds, and
# runs each target for a few seconds on a copy of its corpus. Exits non-zero
# when a target finds a crash, leak, timeout or undefined behaviour, or when
# the build fails. Without clang or its sanitizer/fuzzer runtime
# (libclang-rt-14-dev) it prints a message and passes.
#
# Environment:
#   FUZZ_BUILD_DIR  build folder (default: build-fuzz in the repository)
#   FUZZ_SECONDS    run time of each target (default 20)
#   FUZZ_TARGETS    the targets to run (default: all four)
#   FUZZ_JOBS       build parallelism (default 2)
#   FUZZ_KEEP=1     keep the work folder (corpora, logs, crash inputs)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_PER_TARGET="${FUZZ_SECONDS:-20}"
JOBS="${FUZZ_JOBS:-2}"

skip() {
  echo "fuzz-smoke: SKIPPED: $*"
  exit 0
}

command -v clang >/dev/null 2>&1 || skip "clang not found (scripts/install-deps.sh installs it)"
command -v clang++ >/dev/null 2>&1 || skip "clang++ not found (scripts/install-deps.sh installs it)"
probe_dir="$(mktemp -d)"
trap 'rm -rf "$probe_dir"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  > "$probe_dir/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe_dir/probe.cpp" -o "$probe_dir/probe" \
     >"$probe_dir/probe.log" 2>&1; then
  skip "clang cannot link a libFuzzer target with ASan/UBSan (libclang-rt-14-dev missing?)"
fi

echo "fuzz-smoke: configuring $BUILD"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja \
  -DQUILLORY_FUZZ=ON -DQUILLORY_BUILD_APP=OFF -DQUILLORY_BUILD_BENCH=OFF \
  -DQUILLORY_BUILD_TESTS=OFF >"$probe_dir/configure.log" 2>&1 \
  || { cat "$probe_dir/configure.log"; echo "fuzz-smoke: FAILED: configure"; exit 1; }
echo "fuzz-smoke: building"
cmake --build "$BUILD" -j"$JOBS" --target filter_fuzzer dbfile_fuzzer dbstruct_fuzzer filtergrammar_fuzzer make_seeds \
  >"$probe_dir/build.log" 2>&1 \
  || { tail -n 60 "$probe_dir/build.log"; echo "fuzz-smoke: FAILED: build"; exit 1; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/quillory-fuzz.XXXXXX")"
if [ "${FUZZ_KEEP:-0}" = 1 ]; then
  trap 'rm -rf "$probe_dir"; echo "fuzz-smoke: work folder kept: $WORK"' EXIT
else
  trap 'rm -rf "$probe_dir" "$WORK"' EXIT
fi
mkdir -p "$WORK/filter" "$WORK/dbfile" "$WORK/dbstruct" "$WORK/filtergrammar" "$WORK/artifacts"
cp "$ROOT"/fuzz/corpus/filter/* "$WORK/filter/"
if compgen -G "$ROOT/fuzz/corpus/dbfile/*" >/dev/null; then
  cp "$ROOT"/fuzz/corpus/dbfile/* "$WORK/dbfile/"
fi
"$BUILD/bin/make_seeds" "$WORK/dbfile" || { echo "fuzz-smoke: FAILED: make_seeds"; exit 1; }

status=0
run_target() {
  local name="$1"; shift
  echo "fuzz-smoke: running $name for ${SECONDS_PER_TARGET}s"
  if "$BUILD/bin/$name" -max_total_time="$SECONDS_PER_TARGET" -timeout=5 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$WORK/artifacts/$name-" "$@" \
       >"$WORK/$name.log" 2>&1; then
    grep -E "^stat::number_of_executed_units" "$WORK/$name.log" | sed "s/^/fuzz-smoke: $name /" || true
  else
    tail -n 80 "$WORK/$name.log"
    echo "fuzz-smoke: FAILED: $name found a fault; input:"
    ls -1 "$WORK/artifacts/" | sed 's/^/  /'
    echo "  (rerun with FUZZ_KEEP=1 to keep it, then: $BUILD/bin/$name INPUT)"
    status=1
  fi
}
TARGETS="${FUZZ_TARGETS:-filter_fuzzer dbfile_fuzzer dbstruct_fuzzer filtergrammar_fuzzer}"
for target in $TARGETS; do
  case "$target" in
    filter_fuzzer) run_target filter_fuzzer -dict="$ROOT/fuzz/filter.dict" "$WORK/filter" ;;
    dbfile_fuzzer) run_target dbfile_fuzzer "$WORK/dbfile" ;;
    # Inputs are edit lists and grammar choices, not files or texts: no
    # corpus to start from, and whole-length inputs from the first run (an
    # input of a few bytes makes one edit or a one-word filter). One input
    # may take a few seconds on a loaded machine: a longer time-out, still
    # far below a hang.
    dbstruct_fuzzer) run_target dbstruct_fuzzer -max_len=256 -len_control=0 -timeout=30 "$WORK/dbstruct" ;;
    filtergrammar_fuzzer)
      run_target filtergrammar_fuzzer -max_len=512 -len_control=0 -timeout=30 "$WORK/filtergrammar" ;;
    *) echo "fuzz-smoke: unknown target $target"; status=1 ;;
  esac
done
[ "$status" = 0 ] && echo "fuzz-smoke: passed"
exit "$status"
