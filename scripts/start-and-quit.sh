#!/usr/bin/env bash
# Starts the built program as a user would and checks how each run ends: an
# empty home folder, a private X display with a window manager (Xvfb and
# openbox), a private session bus, no camera. Each run must end with the
# status it should, leave no crash report and print no sanitizer report.
#
# Usage: scripts/start-and-quit.sh PROGRAM...
#   scripts/start-and-quit.sh build-san/ovenquill build-gcc/ovenquill
#
# The runs, for each program:
#   new recipes   Ctrl+N twice makes two recipe packages; Ctrl+Q quits (0)
#   close         the window's close (Alt+F4 through the window manager) (0)
#   SIGTERM       `kill -TERM` (0), then SIGINT as Ctrl+C in a terminal (0)
#   packages      started with a package, which opens; a second launch with
#                 the other package hands it over and ends (0); Ctrl+Q (0)
#   photo         a webpage import whose photo download stalls: Ctrl+Q ends
#                 the program within 2 s and the imported recipe is kept (0)
#   smoke test    --capture-smoke-test with no camera (1, with its message)
#   help          --help (0)
#   no display    a package argument with no display (1, one line)
# Needs Xvfb, openbox, xdotool, dbus-run-session and python3 (installed by
# scripts/install-deps.sh).
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

if [ "$#" -lt 1 ]; then
  echo "usage: $0 PROGRAM..." >&2
  exit 2
fi

# The whole check runs on a session bus of its own, as a desktop session has.
if [ -z "${OVENQUILL_PRIVATE_BUS:-}" ]; then
  OVENQUILL_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

work="$(mktemp -d)"
display=""
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb chooses a display number no other server holds and writes it down.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display.txt" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/display.txt" ] && break; sleep 0.1; done
display=":$(head -n 1 "$work/display.txt")"
[ "$display" != ":" ] || { echo "start and quit: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY="$display" openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

python3 tests/shell/slow-photo-server.py >"$work/server.txt" 2>"$work/server.log" &
pids+=($!)
for _ in $(seq 1 50); do [ -s "$work/server.txt" ] && break; sleep 0.1; done
page="$(head -n 1 "$work/server.txt")"

export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
# Qt's X11 plugin hands strndup buffers that end at the length it gives, with
# no NUL after them, which strndup allows; the strict string checks of the
# suites would take that for an overflow in the library.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Makes an empty home for one program's runs, with its projects folder chosen.
make_home() {
  local home="$1"
  mkdir -p "$home/run" "$home/.config" "$home/Recipes"
  chmod 700 "$home/run"
  printf '[General]\nBrasswickStudio.projectsFolderPath.v1=%s\n' "$home/Recipes" \
    >"$home/.config/studio.brasswick.computer.conf"
}

# Starts the program in the background: start NAME ARGS... Its output goes to
# $home/NAME.log, its exit status to $home/NAME.status.
start() {
  local name="$1"
  shift
  rm -f "$home/$name.status"
  rm -f "$home/$name.pid"
  (
    cd "$home" || exit
    HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/.config" \
      XDG_STATE_HOME="$home/.local/state" DISPLAY="$display" "$program" "$@" >"$home/$name.log" 2>&1 &
    echo $! >"$home/$name.pid"
    wait $!
    echo $? >"$home/$name.status"
  ) &
  for _ in $(seq 1 50); do [ -s "$home/$name.pid" ] && break; sleep 0.1; done
  running="$(cat "$home/$name.pid")"
}

# Waits for a visible window whose name matches; prints its id.
window_named() {
  local name="$1" tries="${2:-120}" id=""
  for _ in $(seq 1 "$tries"); do
    id="$(DISPLAY="$display" xdotool search --onlyvisible --name "$name" 2>/dev/null | tail -n 1)"
    [ -n "$id" ] && break
    sleep 0.25
  done
  echo "$id"
}

# Waits up to the given seconds for run NAME to end; prints its status.
status_of() {
  local name="$1" seconds="$2"
  for _ in $(seq 1 $((seconds * 10))); do
    [ -f "$home/$name.status" ] && break
    sleep 0.1
  done
  if [ -f "$home/$name.status" ]; then cat "$home/$name.status"; else echo "still running after $seconds s"; fi
}

# Sends keys to the window (activated first).
keys() {
  local id="$1"
  shift
  DISPLAY="$display" xdotool windowactivate --sync "$id" >/dev/null 2>&1
  sleep 0.2
  DISPLAY="$display" xdotool key --clearmodifiers "$@"
}

# Waits until the killed run's status is written.
wait_gone() {
  for _ in $(seq 1 50); do [ -f "$home/$name.status" ] && break; sleep 0.1; done
}

# Checks how run NAME ended: the status, crash reports and sanitizer reports.
expect_end() {
  local name="$1" wanted="$2" seconds="${3:-60}" status reports
  status="$(status_of "$name" "$seconds")"
  if [ "$status" != "$wanted" ]; then
    fail "$label: $name ended with status $status, not $wanted"
    kill -KILL "$running" 2>/dev/null
    wait_gone
    tail -n 30 "$home/$name.log"
  fi
  reports="$(find "$home/.local/state" -name '*.crash' 2>/dev/null | wc -l)"
  if [ "$reports" != 0 ]; then
    fail "$label: $name left a crash report"
    find "$home/.local/state" -name '*.crash' -exec sed -n '1,20p' {} \; -delete
  fi
  if grep -qE 'Sanitizer|runtime error:' "$home/$name.log"; then
    fail "$label: $name printed a sanitizer report"
    grep -E -A 30 'Sanitizer|runtime error:' "$home/$name.log" | head -n 60
  fi
  echo "$label: $name ended with status $status"
}

# Waits for the main window of run NAME and sets $id to it (empty, and a
# failure counted, when none came).
main_window() {
  id="$(window_named '^Brasswick Studio$')"
  if [ -z "$id" ]; then
    fail "$label: $1: no window within 30 s"
    return
  fi
  # The window takes keys once it has drawn.
  sleep 1.5
}

for program in "$@"; do
  program="$(realpath "$program")"
  label="$(basename "$(dirname "$program")")/$(basename "$program")"
  home="$work/home-$(basename "$(dirname "$program")")"
  make_home "$home"
  if [ ! -x "$program" ]; then
    fail "$label: not built"
    continue
  fi

  # Two new recipes, then Ctrl+Q.
  start new-recipes
  main_window new-recipes
  if [ -n "$id" ]; then
    for title in "Pea Soup" "Leek Tart"; do
      keys "$id" ctrl+n
      window_named 'New Recipe' 40 >/dev/null
      sleep 0.5
      DISPLAY="$display" xdotool type --delay 20 "$title"
      DISPLAY="$display" xdotool key Return
      sleep 2
    done
    keys "$id" ctrl+q
  fi
  expect_end new-recipes 0
  for slug in pea-soup leek-tart; do
    [ -f "$home/Recipes/$slug.ovenquill/project.json" ] || fail "$label: no $slug.ovenquill was made"
  done

  # The window's close.
  start close
  main_window close
  [ -n "$id" ] && keys "$id" alt+F4
  expect_end close 0

  # SIGTERM and SIGINT.
  for signal in TERM INT; do
    start "sig$signal"
    main_window "sig$signal"
    kill -"$signal" "$running"
    expect_end "sig$signal" 0
  done

  # A package on the command line, then a second launch with another.
  settings="$home/.config/studio.brasswick.computer.conf"
  start packages "$home/Recipes/pea-soup.ovenquill"
  main_window packages
  if [ -n "$id" ]; then
    first=$running
    start handover "$home/Recipes/leek-tart.ovenquill"
    expect_end handover 0 30
    running=$first
    sleep 2
    keys "$id" ctrl+q
  fi
  expect_end packages 0
  for slug in pea-soup leek-tart; do
    grep -q "$slug.ovenquill" "$settings" || fail "$label: $slug.ovenquill was not opened (not among the recent projects)"
  done

  # A webpage import whose photo stalls: Ctrl+Q ends the program at once.
  requested() { grep -c "photo requested" "$work/server.txt"; }
  before="$(requested)"
  asked=""
  start photo
  main_window photo
  if [ -n "$id" ]; then
    # The sidebar's "Import Recipe" button, at its place in a fresh window.
    DISPLAY="$display" xdotool windowactivate --sync "$id" >/dev/null 2>&1
    DISPLAY="$display" xdotool mousemove --window "$id" 110 597 click 1
    sheet="$(window_named '^Import from a Recipe URL' 40)"
    if [ -z "$sheet" ]; then
      fail "$label: the import sheet did not open"
    else
      sleep 0.5
      DISPLAY="$display" xdotool type --delay 10 "$page"
      DISPLAY="$display" xdotool key Return
      sleep 3
      # "I own this recipe and its media", then "Copy the source photograph
      # into this project" below it, then Return for "Create Project & Import".
      DISPLAY="$display" xdotool mousemove --window "$sheet" 45 491 click 1
      sleep 0.5
      DISPLAY="$display" xdotool key Tab space
      sleep 0.5
      DISPLAY="$display" xdotool key Return
      for _ in $(seq 1 100); do [ "$(requested)" -gt "$before" ] && break; sleep 0.1; done
      [ "$(requested)" -gt "$before" ] || fail "$label: the photo's download did not start"
      sleep 1
      asked=$(date +%s%N)
      DISPLAY="$display" xdotool key --clearmodifiers ctrl+q
    fi
  fi
  expect_end photo 0 10
  if [ -n "$asked" ] && [ -f "$home/photo.status" ]; then
    elapsed=$(( ($(stat -c %.9Y "$home/photo.status" | tr -d .) - asked) / 1000000 ))
    echo "$label: photo: ended ${elapsed} ms after Ctrl+Q"
    [ "$elapsed" -le 2000 ] || fail "$label: the program took ${elapsed} ms to end after Ctrl+Q, not at most 2 s"
  fi
  ls "$home/Recipes" | grep -q '^slow-photo-soup' || fail "$label: the imported recipe was not kept"

  # The smoke test with no camera, the help, and no display.
  start smoke --capture-smoke-test
  expect_end smoke 1 60
  grep -q "Capture smoke test failed" "$home/smoke.log" || fail "$label: the smoke test did not say why it failed"
  start help --help
  expect_end help 0 30
  rm -f "$home/nodisplay.status"
  (cd "$home" && env -u DISPLAY HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_STATE_HOME="$home/.local/state" \
    "$program" "$home/Recipes/pea-soup.ovenquill" >"$home/nodisplay.log" 2>&1; echo $? >"$home/nodisplay.status")
  expect_end nodisplay 1 30
  lines="$(grep -cv '^$' "$home/nodisplay.log")"
  [ "$lines" = 1 ] || { fail "$label: with no display it printed $lines lines"; cat "$home/nodisplay.log"; }
done

if [ "$failures" -gt 0 ]; then
  echo "start and quit: $failures failures"
  exit 1
fi
echo "start and quit: every run ended as it should"
