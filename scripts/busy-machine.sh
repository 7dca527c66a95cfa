#!/usr/bin/env bash
# Runs a command on a busy machine, as a cook's computer is while other
# programs encode, sync and browse: ENCODES x264 encodes of a 1080p test
# picture (each using every thread) and LOOPS busy loops run beside it. The
# defaults keep the load average at about 40 to 70 on 8 cores.
#
#   scripts/busy-machine.sh build/OvenquillAppTests --gtest_filter='CaptureRecording.*'
#   ENCODES=3 LOOPS=4 scripts/busy-machine.sh ctest --test-dir build -R Capture
#
# Exits with the command's status. The load is started as this script's own
# children and ended by their process ids when the command has ended.
set -u
ENCODES=${ENCODES:-6}
LOOPS=${LOOPS:-8}
SETTLE_SECONDS=${SETTLE_SECONDS:-10}
if [ $# -eq 0 ]; then
  echo "usage: scripts/busy-machine.sh COMMAND [ARGUMENT...]" >&2
  exit 2
fi
load=()
end_load() {
  if [ ${#load[@]} -gt 0 ]; then kill "${load[@]}" 2>/dev/null; fi
  wait 2>/dev/null
}
trap end_load EXIT INT TERM
for ((i = 0; i < ENCODES; i++)); do
  ffmpeg -nostdin -v quiet -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 3600 -c:v libx264 -preset medium -f null - &
  load+=($!)
done
for ((i = 0; i < LOOPS; i++)); do
  bash -c 'while :; do :; done' &
  load+=($!)
done
# Let the load average climb before the command starts.
sleep "$SETTLE_SECONDS"
echo "busy-machine: load average $(cut -d' ' -f1-3 /proc/loadavg) at the start" >&2
"$@"
status=$?
echo "busy-machine: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end" >&2
exit $status
