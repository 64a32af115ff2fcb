#!/usr/bin/env bash
# Installs what a build needs, then configures and builds Zorvel into build/ (or $ZORVEL_BUILD_DIR),
# against Qt 5, or the Qt that ZORVEL_QT (5 or 6) names.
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
# ZORVEL_QT=5 or 6 builds against that Qt (deps.sh installs it); unset, CMake takes
# Qt 5 where it is found.
qt=()
if [ -n "${ZORVEL_QT:-}" ]; then qt=(-DZORVEL_QT="$ZORVEL_QT"); fi
. "$root/scripts/compilercache.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${qt[@]+"${qt[@]}"} \
  "${compiler_cache[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" ${targets[@]+"${targets[@]}"}
