#!/usr/bin/env bash
# Runs the tests of a label again and again beside busy loops, one on every core,
# to find a test that passes or fails with the machine's load (doc/testing.md).
#   bash scripts/stress.sh LABEL RUNS [scripts/test.sh mode]
#   bash scripts/stress.sh e2e 5
#   bash scripts/stress.sh 'unit|e2e' 2 --debian13
# LABEL is a pattern of whole labels. Ends with a line for the label: its runs,
# the runs that failed, and each test that failed with how often; exits 1 if any
# run failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ] || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash scripts/stress.sh LABEL RUNS [scripts/test.sh mode]" >&2
  exit 2
fi
label=$1 runs=$2
shift 2
logs=$(mktemp -d)
busy=()
stop() {
  if [ ${#busy[@]} -gt 0 ]; then kill "${busy[@]}" 2>/dev/null || true; fi
  rm -rf "$logs"
}
trap stop EXIT
trap 'exit 1' INT TERM HUP
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  busy+=($!)
done
failedruns=0
for run in $(seq "$runs"); do
  echo "== stress: $label, run $run of $runs, beside ${#busy[@]} busy loops" >&2
  status=0
  bash "$root/scripts/test.sh" "$@" -- -L "^($label)\$" 2>&1 | tee "$logs/$run" || status=$?
  if [ "$status" -ne 0 ]; then failedruns=$((failedruns + 1)); fi
done
# ctest lists each failed test after "The following tests FAILED:".
tally=$(cat "$logs"/* | awk '/The following tests FAILED:/ { on = 1; next }
  on && /^[[:space:]]+[0-9]+ - / { print $3; next } { on = 0 }' | sort | uniq -c |
  awk '{ printf "%s%s x%d", sep, $2, $1; sep = ", " }')
echo "stress: label $label${*:+ ($*)}: $runs runs, $failedruns failed${tally:+: $tally}"
[ "$failedruns" -eq 0 ]
