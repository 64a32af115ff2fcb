#!/usr/bin/env bash
# Builds Zorvel and its Debian package, build/zorvel_<version>_amd64.deb (or in
# $ZORVEL_BUILD_DIR), and checks the package with lintian.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORVEL_BUILD_DIR:-$root/build}
bash "$root/scripts/deps.sh" build package
bash "$root/scripts/build.sh" "$@"
cd "$build"
cpack -G DEB --config CPackConfig.cmake >/dev/null
deb=$(ls -t "$build"/zorvel_*_amd64.deb | head -1)
# lintian leaves files in its TMPDIR.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
TMPDIR=$scratch lintian --fail-on error "$deb" || { echo "lintian found errors in $deb" >&2; exit 1; }
echo "$deb"
