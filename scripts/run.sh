#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it. Arguments
# are handed to the program: project packages to open, or --capture-smoke-test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

BUILD_DIR="${BUILD_DIR:-build}"
JOBS="${JOBS:-$(nproc)}"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target ovenquill

exec "$BUILD_DIR/ovenquill" "$@"
