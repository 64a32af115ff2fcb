#!/usr/bin/env bash
# Makes the Windows screen saver on Linux: one self-contained Zorvel.scr in
# build-win/ (or $ZORVEL_WINDOWS_BUILD_DIR), linked against the static Qt that
# scripts/winqt.sh builds once into its cache. Prints the program's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVEL_WINDOWS_BUILD_DIR:-$root/build-win}
bash "$root/scripts/deps.sh" windows
qt=$(bash "$root/scripts/winqt.sh")
# CMake keeps the Qt it first found: a build against another Qt starts afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -qF "Qt5_DIR:PATH=$qt/lib/cmake/Qt5" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
. "$root/scripts/compilercache.sh"
cmake -S "$root" -B "$build" "${compiler_cache[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_BUILD_TYPE=${ZORVEL_WINDOWS_BUILD_TYPE:-Release} \
  -DZORVEL_BUILD_TESTS=OFF -DZORVEL_BUILD_BENCH=OFF "$@" >&2
cmake --build "$build" -j"$(nproc)" >&2
echo "$build/Zorvel.scr"
