#!/usr/bin/env bash
# Installs what the build needs and checks everything, in one build: clang with
# AddressSanitizer and UndefinedBehaviorSanitizer builds every library, every
# test suite and the libFuzzer targets of fuzz/ once, and every stage uses that
# build. Stages, in order:
#   install      the Debian and npm packages (scripts/install-deps.sh)
#   format       the layout of every source (scripts/format.sh --check)
#   map          every path and name ARCHITECTURE.md gives still exists
#                (scripts/check-architecture.sh)
#   build        the sanitizer build, with precompiled headers
#   gcc build    the build scripts/run.sh makes: the system's default compiler,
#                RelWithDebInfo, here with warnings as errors; the libraries,
#                the program and the tools, not the suites or the benchmarks;
#                then an install of it to a scratch prefix
#   tests        every suite but the live capture tests, in parallel
#   live tests   the live capture tests one at a time
#   tidy         clang-tidy (scripts/tidy.sh) over the five libraries (with
#                TIDY=all also over the suites and fuzz targets); it starts
#                after the build and runs beside the two test stages at a
#                lower priority, on the processors they leave idle, and this
#                stage waits for it and shows its findings
#   start and quit  the program of the sanitizer build and of the gcc build
#                started and ended as a user would (scripts/start-and-quit.sh)
#   fuzzing      each fuzz target for a short fixed number of inputs
#   tsan         only with TSAN=1 (below)
# Each stage prints its wall and CPU time when it ends. Exits non-zero on any
# failure or finding.
#
# Settings (environment):
#   BUILD_DIR       the build folder (build-san)
#   GCC_DIR         the folder of the gcc build (build-gcc)
#   JOBS            parallel jobs (all processors)
#   TIDY_JOBS       files clang-tidy checks side by side (JOBS - 2, at least 1)
#   FUZZ_RUNS       inputs per fuzz target (10000); -1 runs until FUZZ_SECONDS
#   FUZZ_SECONDS    time cap per fuzz target in seconds (60)
#   LOAD=1          also run the live capture tests on a busy machine
#                   (scripts/busy-machine.sh), three rounds, with the
#                   recording-under-load checks
#   TIDY=all        clang-tidy also over tests/ and fuzz/ (some 35 CPU-minutes
#                   more; run it before landing changes to the suites)
#   TSAN=1          also build the suites that start threads (App, Export) with
#                   ThreadSanitizer in TSAN_DIR (build-tsan) and run them there;
#                   run it before landing any change to threads
#   TSAN_SHARD_SECONDS  time cap of each ThreadSanitizer shard (1800)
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
root="$(pwd)"

BUILD_DIR="${BUILD_DIR:-build-san}"
GCC_DIR="${GCC_DIR:-build-gcc}"
TSAN_DIR="${TSAN_DIR:-build-tsan}"
JOBS="${JOBS:-$(nproc)}"
TIDY_JOBS="${TIDY_JOBS:-$((JOBS > 3 ? JOBS - 2 : 1))}"
FUZZ_RUNS="${FUZZ_RUNS:-10000}"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}"
CLOCK_TICKS="$(getconf CLK_TCK)"

# Runs one stage in a subshell and prints its wall and CPU time when it ends.
# The CPU time is what the subshell's children used, user and system (fields
# 16 and 17 of its /proc stat), so a stage waits for everything it starts.
stage() {
  local name="$1" started="$SECONDS"
  shift
  echo "== $name ($(date -u +%H:%M:%S))"
  (
    set +e
    (set -e; "$@")
    status=$?
    read -r -a stat </proc/self/stat
    cpu=$(( (stat[15] + stat[16]) / CLOCK_TICKS ))
    read -r load _ </proc/loadavg
    echo "== $name: $([ "$status" -eq 0 ] && echo passed || echo FAILED)," \
      "wall $((SECONDS - started)) s, CPU $cpu s (load average $load)"
    exit "$status"
  )
}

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

export QT_QPA_PLATFORM=offscreen
# Leaks are reported only at a program's end, where ours would show; what the
# libraries keep for the life of the process is named in the suppressions.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Recordings from the live synthetic camera and microphone are timed by the
# devices' own clocks; they run on their own after the rest, so that a machine
# busy with the parallel suites cannot starve their pipelines.
LIVE_CAPTURE='^(CaptureRecording|CaptureKilledRecording|CaptureTakeGuard|QuitDuringTake|KilledRecordingRecovery|VoiceOverTest|VoiceOverSheet|FilmingViewTest|TakesUnderLoad)\.'

FUZZERS=()
for source in fuzz/*.cpp; do FUZZERS+=("$(basename "$source" .cpp)"); done

# The libraries, and with TIDY=all every other folder of our own code that the
# build compiles. A file costs clang-tidy about 12 CPU-seconds, most of it in
# walking the standard and Qt headers, so the whole tree would cost CI more
# than its build.
TIDY_FOLDERS=(OvenquillCore OvenquillImport OvenquillPresets OvenquillExport OvenquillApp)
if [ "${TIDY:-}" = "all" ]; then TIDY_FOLDERS+=(tests fuzz); fi

# Line tables are all the sanitizers' reports need, and cost a fraction of
# full debugging information to build and link.
OPTIMISE="-O2 -gline-tables-only -DNDEBUG"

# Configures a clang build with precompiled headers and no benchmarks in the
# given folder; the remaining arguments choose its sanitizers.
configure_clang() {
  local folder="$1"
  shift
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVENQUILL_WERROR=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$OPTIMISE" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$OPTIMISE" \
    -DOVENQUILL_PCH=ON -DOVENQUILL_BUILD_BENCHMARKS=OFF "$@"
}

build() {
  configure_clang "$BUILD_DIR" -DOVENQUILL_FUZZ=ON
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# What scripts/run.sh builds, with the compiler and settings it uses, and
# what `cmake --install` puts in place from it.
gcc_build() {
  cmake -S . -B "$GCC_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVENQUILL_WERROR=ON \
    -DOVENQUILL_BUILD_TESTS=OFF -DOVENQUILL_BUILD_BENCHMARKS=OFF
  cmake --build "$GCC_DIR" -j "$JOBS"
  local prefix
  prefix="$(mktemp -d)"
  cmake --install "$GCC_DIR" --prefix "$prefix" >/dev/null
  [ -x "$prefix/bin/ovenquill" ]
  rm -rf "$prefix"
}

# Each program on a display and a session bus of its own, side by side.
start_and_quit() {
  run_parallel "bash scripts/start-and-quit.sh $BUILD_DIR/ovenquill" "bash scripts/start-and-quit.sh $GCC_DIR/ovenquill"
}

parallel_tests() {
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 900 -E "$LIVE_CAPTURE"
}

tidy_log="$BUILD_DIR/tidy.log"
tidy_status="$BUILD_DIR/tidy.status"

# clang-tidy runs in the background, in a process group of its own so that a
# stage that fails ends it too; its wall and CPU time go to its own log.
tidy_pid=""
stop_tidy() {
  if [ -n "$tidy_pid" ]; then kill -- "-$tidy_pid" 2>/dev/null || true; fi
}
start_tidy() {
  rm -f "$tidy_log" "$tidy_status"
  set -m
  (
    status=0
    JOBS="$TIDY_JOBS" stage "clang-tidy" nice -n 10 bash scripts/tidy.sh "$BUILD_DIR" "${TIDY_FOLDERS[@]}" \
      >"$tidy_log" 2>&1 || status=$?
    echo "$status" >"$tidy_status"
  ) &
  tidy_pid=$!
  set +m
  trap stop_tidy EXIT
}

live_tests() {
  ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 900 -R "$LIVE_CAPTURE"
}

show_tidy() {
  cat "$tidy_log"
  [ -f "$tidy_status" ] && [ "$(cat "$tidy_status")" = "0" ]
}

live_tests_under_load() {
  # The live tests on a busy machine, three rounds in a row, with the checks
  # of takes recorded under load (which skip themselves otherwise).
  for round in 1 2 3; do
    echo "round $round"
    OVENQUILL_LOAD_CHECKS=1 bash scripts/busy-machine.sh \
      ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 900 -R "$LIVE_CAPTURE"
  done
}

fuzzing() {
  # Each target starts from a copy of its seed corpus, so that what it finds
  # never lands in the repository.
  local commands=() corpus
  for fuzzer in "${FUZZERS[@]}"; do
    corpus="$BUILD_DIR/fuzz-corpus/$fuzzer"
    rm -rf "$corpus"; mkdir -p "$corpus"
    cp fuzz/corpus/"$fuzzer"/* "$corpus"/
    commands+=("cd $BUILD_DIR && ./$fuzzer -runs=$FUZZ_RUNS -max_total_time=$FUZZ_SECONDS -max_len=65536 \
-timeout=30 -rss_limit_mb=2560 -print_final_stats=1 fuzz-corpus/$fuzzer")
  done
  run_parallel "${commands[@]}"
}

# --- ThreadSanitizer ---------------------------------------------------------
# The suites whose code starts threads: capture, playback, the studio model's
# jobs and the export's render threads. Debian's Qt, GLib, GStreamer and
# FFmpeg are not built for ThreadSanitizer, so their locks are invisible to it;
# the suppressions name those libraries, and the few functions of their
# headers whose hand-overs pass through those locks. The Export tests that
# fork a child are left out: a child of a process with threads may not start
# threads under ThreadSanitizer. The live capture tests (LIVE_CAPTURE) run
# after the shards, one at a time in a process of their own: their devices'
# clocks need a machine the shards do not load, and the killed-recording tests
# start the suite again as their child, which must not inherit a shard. The
# App tests that run a program through QProcess (the desktop file validators,
# the private D-Bus daemon, the structured-data check, the program's own
# command line, the suite as the child of the take-import kills) are left out
# as well:
# Qt starts the child with clone(), which clang 14's ThreadSanitizer runtime
# cannot follow (it stops with "CHECK failed: ... thr->slot"); they start no
# threads of ours.
TSAN_SUITES=(OvenquillExportTests OvenquillAppTests)
TSAN_LIVE="$(sed -e 's/^\^(//' -e 's/)\\\.$//' -e 's/|/.*:/g' <<<"$LIVE_CAPTURE").*"
TSAN_QPROCESS='ShellDesktopEntry.*:SingleInstance.ALaterLaunch*:SingleInstance.TheNameIsFreeAgain*'
TSAN_QPROCESS+=':TypedRecipePackTest.ThePackHasTheEditorsLengthPassesTheRecipeCheck*'
TSAN_QPROCESS+=':ShellCommandLine.TheProgramAnswersWithoutADisplay*'
TSAN_QPROCESS+=':DesktopFileManagerService.SaysWhetherTheItemWasShown*:TakeImportKilled.*'
TSAN_FILTER_OvenquillExportTests='-ExportStagingFolder.AnExportKilledPartWay*:PublishingPackValidation.*'
# The maximal import hands megabytes of text to a job's pool thread through
# Qt's pool, whose lock ThreadSanitizer cannot see: each byte is a suppressed
# report there, minutes of work for nothing found.
TSAN_SLOW='ImportedLongTextView.AMaximalImportedRecipeShowsItsMethodPage'
TSAN_FILTER_OvenquillAppTests="*-$TSAN_LIVE:$TSAN_QPROCESS:$TSAN_SLOW"

# A shard that hangs (a deadlock the sanitizer cannot break) fails the stage
# after this many seconds instead of holding it for ever.
TSAN_SHARD_SECONDS="${TSAN_SHARD_SECONDS:-1800}"

tsan() {
  configure_clang "$TSAN_DIR" -DOVENQUILL_TSAN=ON
  cmake --build "$TSAN_DIR" -j "$JOBS" --target "${TSAN_SUITES[@]}"
  local commands=() filter shards=$(( (JOBS + 1) / 2 ))
  local options="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/sanitizers/tsan.supp"
  for suite in "${TSAN_SUITES[@]}"; do
    filter="TSAN_FILTER_$suite"
    for ((shard = 0; shard < shards; shard++)); do
      commands+=("GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard TSAN_OPTIONS='$options' \
timeout -k 10 $TSAN_SHARD_SECONDS $TSAN_DIR/$suite --gtest_brief=1 --gtest_filter='${!filter}'")
    done
  done
  run_parallel "${commands[@]}"
  echo "live capture tests: $TSAN_LIVE"
  TSAN_OPTIONS="$options" timeout -k 10 "$TSAN_SHARD_SECONDS" "$TSAN_DIR/OvenquillAppTests" --gtest_brief=1 --gtest_filter="$TSAN_LIVE"
}

stage "install" bash scripts/install-deps.sh
stage "format" bash scripts/format.sh --check
stage "map" bash scripts/check-architecture.sh
stage "build" build
stage "gcc build" gcc_build
start_tidy
stage "tests" parallel_tests
stage "live tests" live_tests
stage "start and quit" start_and_quit
# clang-tidy is niced only so that it leaves the test stages their share; once
# they are done it has the machine's share of a normal process, which on a busy
# machine is what lets it finish at all. Raising a priority needs root, so
# elsewhere it stays niced.
renice -n 0 -g "$tidy_pid" >/dev/null 2>&1 || true
wait "$tidy_pid" || true
tidy_pid=""
stage "tidy" show_tidy
if [ "${LOAD:-0}" = "1" ]; then
  stage "live tests under load" live_tests_under_load
fi
stage "fuzzing: $FUZZ_RUNS inputs per target, at most ${FUZZ_SECONDS}s" fuzzing
if [ "${TSAN:-0}" = "1" ]; then
  stage "tsan" tsan
fi
echo "== all stages passed ($(date -u +%H:%M:%S))"
