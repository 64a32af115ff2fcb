#!/usr/bin/env bash
# A second release of the same commit as the one in DIST_DIR (the commit that its
# tarball names), from a clone in another folder, built later, with another
# umask and under a releaser's git settings that change what git archive writes
# (core.autocrlf, tar.umask), must give the same bytes as that one:
# Zorvel.scr, the zip, the MSI, the .deb and the source tarball. A difference is
# named with diffoscope.
#   reproducible.sh SOURCE_DIR DIST_DIR WINDOWS_BUILD_DIR VERSION
set -euo pipefail
src=$1 dist=$2 winbuild=$3 v=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
bash "$src/scripts/deps.sh" release-test >&2
tmp=$(mktemp -d /var/tmp/zorvel-reproducible.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# The commit the release was made from, as git archive wrote it into the tarball.
# (gzip ends on a broken pipe once the header is read.)
commit=$({ gzip -dc "$dist/zorvel-$v.tar.gz" 2>/dev/null || true; } | git get-tar-commit-id) \
  || fail "$dist/zorvel-$v.tar.gz names no commit (a release with --allow-dirty?)"
# Another folder, of another length, under another name.
clone=$tmp/another/place/zorvel-clone
git clone -q --no-local "$src" "$clone"
git -C "$clone" checkout -q --detach "$commit"
# No compiler cache: both builds compile everything themselves.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
export CCACHE_DISABLE=1
# Set for the release only: the clone's own files stay as committed.
printf '[core]\n\tautocrlf = true\n[tar]\n\tumask = 0077\n' >"$tmp/gitconfig"
start=$SECONDS
(umask 077 && cd "$clone" && GIT_CONFIG_GLOBAL=$tmp/gitconfig ZORVEL_DIST_DIR=$tmp/dist \
  bash scripts/release.sh) >"$tmp/release.log" 2>&1 \
  || { tail -40 "$tmp/release.log"; fail "the second release failed"; }
echo "second release built in $((SECONDS - start)) s"

status=0
compare() { # name first second
  if cmp -s "$2" "$3"; then
    echo "identical: $1"
  else
    echo "DIFFERENT: $1"
    diffoscope --text - --max-report-size 200000 "$2" "$3" || true
    status=1
  fi
}
compare Zorvel.scr "$winbuild/Zorvel.scr" "$clone/build-release-win/Zorvel.scr"
for f in Zorvel-$v-windows-x64.zip Zorvel-$v-x64.msi zorvel_${v}_amd64.deb zorvel-$v.tar.gz SHA256SUMS \
         RELEASE-NOTES.md; do
  compare "$f" "$dist/$f" "$tmp/dist/$f"
done
exit "$status"
