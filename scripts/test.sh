#!/usr/bin/env bash
# Builds Zorvel with its tests and runs them under a private X server. How long
# each takes: doc/testing.md.
#   bash scripts/test.sh             the suite, built into build/, with the Debian
#                                    package under xscreensaver and mate-screensaver
#                                    and the Windows program (build-win/) under Wine
#   bash scripts/test.sh --unit      the inner loop: the tests labelled unit, with
#                                    nothing installed for Wine or the hosts
#   bash scripts/test.sh --sanitize  the same suite built into build-asan/ with
#                                    AddressSanitizer and UndefinedBehaviorSanitizer
#                                    (with clang, also the command-line fuzz test)
#   bash scripts/test.sh --release   makes the release (scripts/release.sh, dist/)
#                                    and runs the tests labelled release on it: the
#                                    MSI under Wine, the downloads, signing, and a
#                                    second release from another clone compared
#                                    byte for byte (slow: two full builds)
#   bash scripts/test.sh --qt 6      a build against Qt 6 (or 5) in build-qt6/ (or
#                                    build-qt5/) and its tests labelled unit and e2e
#   bash scripts/test.sh --debian13  in a Debian 13 root kept in /var/cache/zorvel:
#                                    --qt 5 and --qt 6 there with the desktops' daemons,
#                                    and the Debian package built here under
#                                    xscreensaver and xfce4-screensaver (scripts/debian13.sh)
# Arguments after -- go to ctest as they are, after the mode's own:
#   bash scripts/test.sh --unit -- -R modetable
#   bash scripts/test.sh -- -L e2e --repeat until-fail:3
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage() {
  echo "usage: bash scripts/test.sh [--unit | --sanitize | --release | --qt 5|6 | --debian13] [-- ctest arguments]" >&2
  exit 2
}
mode=
passed=()
while [ $# -gt 0 ]; do
  case "$1" in
    --unit | --sanitize | --release | --qt | --debian13)
      if [ -n "$mode" ]; then echo "test.sh: $1: one mode at a time (already $mode)" >&2; usage; fi
      mode=$1
      if [ "$mode" = --qt ]; then
        case "${2:-}" in
          5 | 6) qt=$2; shift ;;
          *) echo "test.sh: --qt: 5 or 6, not '${2:-}'" >&2; usage ;;
        esac
      fi ;;
    --) shift; passed=("$@"); break ;;
    *) echo "test.sh: unknown argument: $1" >&2; usage ;;
  esac
  shift
done
# Every build of the run, and those in the Debian 13 root, compile through one
# compiler cache kept beside the other caches (scripts/compilercache.sh);
# ZORVEL_CCACHE= turns it off.
if [ "$(id -u)" -eq 0 ]; then export ZORVEL_CCACHE=${ZORVEL_CCACHE-/var/cache/zorvel/ccache}; fi
if [ "$mode" = --debian13 ]; then
  exec bash "$root/scripts/debian13.sh" ${passed[@]+"${passed[@]}"}
elif [ "$mode" = --qt ]; then
  export ZORVEL_QT=$qt
  build=${ZORVEL_BUILD_DIR:-$root/build-qt$qt}
  bash "$root/scripts/deps.sh" build run test wayland
  ZORVEL_BUILD_DIR=$build bash "$root/scripts/build.sh" -DZORVEL_BUILD_BENCH=OFF
  # What a user of either Qt meets; Wine, the release and the long runs stay with
  # the main build.
  labels=(-L '^(unit|e2e)$')
elif [ "$mode" = --sanitize ]; then
  build=${ZORVEL_BUILD_DIR:-$root/build-asan}
  # release: the tools of release.sh, which release_standins runs in every build.
  bash "$root/scripts/deps.sh" build run test wayland release
  # Read by CMake on the first configuration only; clang also builds the fuzz target.
  if command -v clang++ >/dev/null; then export CXX=${CXX:-clang++}; fi
  ZORVEL_BUILD_DIR=$build bash "$root/scripts/build.sh" \
    -DZORVEL_SANITIZE=address -DZORVEL_BUILD_BENCH=OFF
  supp=$root/tests/sanitizers
  reports=$build/sanitizer-reports
  rm -rf "$reports" && mkdir -p "$reports"
  # Every process of the run inherits these, the programs that tests start
  # included, and writes its findings to a file of its own in $reports: a
  # finding in a Zorvel.scr that a test started would otherwise only show as an
  # exit code. addr2line, not llvm-symbolizer, because the latter cannot take a
  # module path with a double quote in it (a test runs a copy from one) and the
  # run then hangs in the leak check.
  # Paths in quotes: the options are split at colons and spaces.
  # intercept_tls_get_addr=0: up to LLVM 16 and GCC 13 the runtime's __tls_get_addr
  # hook takes a thread-local block that happens to start 16 bytes into a page for
  # one with the header glibc had before 2.25 and reads its bounds from the two
  # words before it; the leak check's tracer then crashes at exit now and then
  # ("Tracer caught signal 11") and fails the run with no finding. The blocks stay
  # reachable through each thread's descriptor, which the check still scans.
  asan=(detect_leaks=1 check_initialization_order=1 strict_init_order=1
        detect_stack_use_after_return=1 intercept_tls_get_addr=0
        "external_symbolizer_path='$(command -v addr2line)'"
        "log_path='$reports/report'")
  export ASAN_OPTIONS=$(IFS=:; echo "${asan[*]}")
  export LSAN_OPTIONS="suppressions='$supp/lsan.supp':print_suppressions=0"
  export UBSAN_OPTIONS="suppressions='$supp/ubsan.supp':print_stacktrace=1:halt_on_error=1"
  # Keeps run-time loaded libraries resident so that leak reports name them.
  export LD_PRELOAD=$build/tests/sanitizers/libzorvel_keepresident.so
elif [ "$mode" = --unit ]; then
  build=${ZORVEL_BUILD_DIR:-$root/build}
  bash "$root/scripts/deps.sh" build run test
  bash "$root/scripts/build.sh"
  labels=(-L unit)
elif [ "$mode" = --release ]; then
  build=${ZORVEL_BUILD_DIR:-$root/build}
  bash "$root/scripts/deps.sh" build run test wine
  bash "$root/scripts/release.sh"
  bash "$root/scripts/build.sh" -DZORVEL_WINDOWS_EXE="$root/build-release-win/Zorvel.scr" \
    -DZORVEL_DIST_DIR="$root/dist"
  labels=(-L release)
else
  build=${ZORVEL_BUILD_DIR:-$root/build}
  # tst_hosts builds the Debian package and runs it under the real daemons;
  # tst_desktopmotion runs the desktops' settings daemons; release_standins runs
  # release.sh, whose tools it needs.
  groups=(build run test wayland package hosts desktops release)
  # The Windows program too, which the suite then runs under Wine; its toolkit is
  # built once into a cache (ZORVEL_WINDOWS=0 leaves the Windows leg out).
  if [ "${ZORVEL_WINDOWS:-1}" != 0 ]; then groups+=(windows wine); fi
  bash "$root/scripts/deps.sh" "${groups[@]}"
  windows=
  if [ "${ZORVEL_WINDOWS:-1}" != 0 ]; then
    windows=$(bash "$root/scripts/windows.sh")
  fi
  # The release tests run with --release only.
  bash "$root/scripts/build.sh" -DZORVEL_WINDOWS_EXE="$windows" -DZORVEL_DIST_DIR=
fi
echo "test.sh: ${mode:-the suite}: built in ${SECONDS} s" >&2
cd "$build"
# Widget tests use this server; end-to-end tests start servers of their own.
# The tests mostly wait (for frames, Wine, msiexec, the daemons), so two a core.
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -nolisten tcp" \
  ctest --output-on-failure --timeout 600 -j "${ZORVEL_TEST_JOBS:-$((2 * $(nproc)))}" ${labels[@]+"${labels[@]}"} \
  ${passed[@]+"${passed[@]}"} || status=$?
# A host test cut short (a time-out) leaves the package installed and its
# daemons running; the test itself knows how to clean up after that.
if [ -e /var/tmp/zorvel-hosts.installed ] && [ -x "$build/tests/hosts/tst_hosts" ]; then
  QT_QPA_PLATFORM=offscreen ZORVEL_HOSTS_CLEANUP=1 "$build/tests/hosts/tst_hosts" packageHasNoLintianErrors >/dev/null 2>&1 || true
fi
if [ -n "${reports:-}" ] && compgen -G "$reports/report.*" >/dev/null; then
  for report in "$reports"/report.*; do echo "== $report"; cat "$report"; done
  echo "sanitizers reported findings (above); failing the run" >&2
  status=1
fi
exit "$status"
