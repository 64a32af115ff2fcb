#!/usr/bin/env bash
# Installs what a build needs, then configures and builds Zorvel into build/ (or $ZORVEL_BUILD_DIR).
#   bash scripts/build.sh [--target T]... [cmake options]
# Everything by default, tests and benchmarks included; --target builds only T
# (zorvel is the program alone).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVEL_BUILD_DIR:-$root/build}
targets=()
while [ "${1:-}" = --target ]; do
  [ $# -ge 2 ] || { echo "build.sh: --target needs a target name" >&2; exit 2; }
  targets+=(--target "$2")
  shift 2
done
bash "$root/scripts/deps.sh" build
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" ${targets[@]+"${targets[@]}"}
