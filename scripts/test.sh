#!/usr/bin/env bash
# Builds Zorvel with its tests and runs the whole suite under a private X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVEL_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
cd "$build"
# Widget tests use this server; end-to-end tests start servers of their own.
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -nolisten tcp" \
  ctest --output-on-failure --timeout 600
