#!/usr/bin/env bash
# Builds Zorvel and runs its benchmarks: one frame of the field and its memory floor,
# the height field, the texture upload, the whole process on either surface next to a
# bare full-screen GL widget and a bare image widget at 1920x1080 and 3840x2160, and the time from process start to the first
# frame on screen at 1280x720, 1920x1080 and 3840x2160, each on a private X server,
# and, where the Windows program is built, its CPU while the display is off, under
# Wine. Prints a summary of ratios.
# Results land in $ZORVEL_BENCH_OUT (default build/bench-results).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVEL_BUILD_DIR:-$root/build}
out=${ZORVEL_BENCH_OUT:-$build/bench-results}
seconds=${ZORVEL_BENCH_SECONDS:-12}
bash "$root/scripts/deps.sh" build run bench
bash "$root/scripts/build.sh" -DZORVEL_BUILD_BENCH=ON
mkdir -p "$out"

xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96 -nolisten tcp" \
  "$build/bench/bench_frame" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/frame.json" --benchmark_out_format=json "$@"

for size in 1920x1080 3840x2160; do
  python3 "$root/bench/process.py" --size "$size" --seconds "$seconds" \
    --zorvel "$build/Zorvel.scr" --bare "$build/bench/bench_barewidget" \
    --bare-image "$build/bench/bench_bareimage" >"$out/process-$size.json"
done

python3 "$root/bench/firstframe.py" --zorvel "$build/Zorvel.scr" \
  --bare-image "$build/bench/bench_bareimage" >"$out/firstframe.json"

# CPU while the display is off needs the Windows program's in-process check, run
# under Wine: only where scripts/windows.sh has built it and Wine is there.
checker=${ZORVEL_WINDOWS_BUILD_DIR:-$root/build-win}/zorvel_displaypowercheck.exe
if [ -f "$checker" ] && { command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; }; then
  python3 "$root/bench/displayoff.py" --checker "$checker" >"$out/displayoff.json"
fi

python3 "$root/bench/summary.py" "$out"
