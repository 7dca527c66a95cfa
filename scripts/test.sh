#!/usr/bin/env bash
# Installs what the build needs, configures, builds everything and runs every test.
# Then builds the non-GUI libraries (Core, Import, Presets) a second time with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer in a second build
# folder, runs their test suites there, and runs each libFuzzer target of fuzz/
# for a short fixed number of inputs from its seed corpus.
# Exits non-zero on any failure.
#
# Settings (environment):
#   BUILD_DIR       main build folder (build)
#   SANITIZE_DIR    sanitizer and fuzzer build folder (build-san)
#   JOBS            parallel jobs (all processors)
#   SANITIZE=0      skip the sanitizer and fuzzing stages
#   LOAD=1          also run the live capture tests on a busy machine
#                   (scripts/busy-machine.sh), three rounds, with the
#                   recording-under-load checks
#   FUZZ_RUNS       inputs per fuzz target (10000); -1 runs until FUZZ_SECONDS
#   FUZZ_SECONDS    time cap per fuzz target in seconds (60)
#
# Longer fuzzing on demand, for example an hour per target:
#   FUZZ_RUNS=-1 FUZZ_SECONDS=3600 scripts/test.sh
# or one target by hand, keeping what it finds in a corpus of your own:
#   mkdir -p /tmp/corpus && cp fuzz/corpus/FuzzWebpage/* /tmp/corpus/
#   build-san/FuzzWebpage -max_total_time=3600 -max_len=65536 /tmp/corpus
# A crash leaves its input as crash-<hash> in the working folder; rerun it with
#   build-san/FuzzWebpage crash-<hash>
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR="${BUILD_DIR:-build}"
SANITIZE_DIR="${SANITIZE_DIR:-build-san}"
JOBS="${JOBS:-$(nproc)}"
FUZZ_RUNS="${FUZZ_RUNS:-10000}"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"

stage() { echo "== $1 ($(date -u +%H:%M:%S))"; }

stage "build"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVENQUILL_WERROR=ON
cmake --build "$BUILD_DIR" -j "$JOBS"

stage "tests"
export QT_QPA_PLATFORM=offscreen
# Recordings from the live synthetic camera and microphone are timed by the
# devices' own clocks; they run on their own after the rest, so that a machine
# busy with the parallel suites cannot starve their pipelines.
LIVE_CAPTURE='^(CaptureRecording|CaptureKilledRecording|KilledRecordingRecovery|VoiceOverTest|VoiceOverSheet|FilmingViewTest|TakesUnderLoad)\.'
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600 -E "$LIVE_CAPTURE"
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 -R "$LIVE_CAPTURE"

if [ "${LOAD:-0}" = "1" ]; then
  # The live tests on a busy machine, three rounds in a row, with the checks
  # of takes recorded under load (which skip themselves otherwise).
  for round in 1 2 3; do
    stage "live capture under load, round $round"
    OVENQUILL_LOAD_CHECKS=1 bash scripts/busy-machine.sh \
      ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 900 -R "$LIVE_CAPTURE"
  done
fi

if [ "${SANITIZE:-1}" = "0" ]; then
  exit 0
fi

# --- AddressSanitizer and UndefinedBehaviorSanitizer --------------------------
SUITES=(OvenquillCoreTests OvenquillImportTests OvenquillPresetsTests)
FUZZERS=()
for source in fuzz/*.cpp; do FUZZERS+=("$(basename "$source" .cpp)"); done

stage "sanitizer build"
cmake -S . -B "$SANITIZE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVENQUILL_WERROR=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DOVENQUILL_FUZZ=ON -DOVENQUILL_BUILD_BENCHMARKS=OFF
cmake --build "$SANITIZE_DIR" -j "$JOBS" --target "${SUITES[@]}" "${FUZZERS[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Runs the given commands in parallel; fails when any of them fails. Each
# command's output is kept and shown only when it fails.
run_parallel() {
  local logs pids names failed=0 i
  logs="$(mktemp -d)"
  pids=(); names=()
  for command in "$@"; do
    i=${#pids[@]}
    bash -c "$command" > "$logs/$i.log" 2>&1 &
    pids+=($!); names+=("$command")
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      echo "FAILED: ${names[$i]}"; tail -n 60 "$logs/$i.log"; failed=1
    fi
  done
  rm -rf "$logs"
  return $failed
}

stage "sanitizer tests"
# Each suite is split into shards so that the three use every processor.
SHARDS=$(( (JOBS + ${#SUITES[@]} - 1) / ${#SUITES[@]} ))
commands=()
for suite in "${SUITES[@]}"; do
  for ((shard = 0; shard < SHARDS; shard++)); do
    commands+=("GTEST_TOTAL_SHARDS=$SHARDS GTEST_SHARD_INDEX=$shard $SANITIZE_DIR/$suite --gtest_brief=1")
  done
done
run_parallel "${commands[@]}"

stage "fuzzing: $FUZZ_RUNS inputs per target, at most ${FUZZ_SECONDS}s"
# Each target starts from a copy of its seed corpus, so that what it finds
# never lands in the repository.
commands=()
for fuzzer in "${FUZZERS[@]}"; do
  corpus="$SANITIZE_DIR/fuzz-corpus/$fuzzer"
  rm -rf "$corpus"; mkdir -p "$corpus"
  cp fuzz/corpus/"$fuzzer"/* "$corpus"/
  commands+=("cd $SANITIZE_DIR && ./$fuzzer -runs=$FUZZ_RUNS -max_total_time=$FUZZ_SECONDS -max_len=65536 \
-timeout=30 -rss_limit_mb=2560 -print_final_stats=1 fuzz-corpus/$fuzzer")
done
run_parallel "${commands[@]}"
stage "done"
