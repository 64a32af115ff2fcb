#!/usr/bin/env bash
# Builds Zorvel and runs it with the given arguments. Without a display it runs
# a few seconds on a private X server and saves a screenshot of what it showed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVEL_BUILD_DIR:-$root/build}
if [ -n "${DISPLAY:-}" ]; then
  bash "$root/scripts/deps.sh" build run
else
  bash "$root/scripts/deps.sh" build run headless
fi
# The program alone: the tests and benchmarks are not needed to run it.
bash "$root/scripts/build.sh" --target zorvel >/dev/null
exe="$build/Zorvel.scr"

if [ -n "${DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi

seconds=${ZORVEL_RUN_SECONDS:-4}
shot=${ZORVEL_SCREENSHOT:-$root/zorvel-screenshot.png}
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x720x24 -dpi 96 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"
# What Zorvel keeps about a display belongs to this throwaway server, not to the
# real home; the toolkit's runtime folder would otherwise stay behind in /tmp.
export XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$exe" "$@" &
zorvel=$!
sleep "$seconds"
if kill -0 "$zorvel" 2>/dev/null; then
  import -window root "$shot"
  kill "$zorvel"
  wait "$zorvel" 2>/dev/null || true
  echo "Zorvel ran ${seconds}s on a private X server ($DISPLAY); screenshot: $shot"
else
  set +e
  wait "$zorvel"
  code=$?
  echo "Zorvel ended by itself within ${seconds}s with exit code $code"
  exit "$code"
fi
