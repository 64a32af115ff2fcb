#!/usr/bin/env bash
# Makes a release of the checked-out commit into dist/ (or $ZORVEL_DIST_DIR):
#   Zorvel-<version>-windows-x64.zip  Zorvel.scr, LICENSE, THIRD-PARTY-NOTICES.txt, README.txt
#   Zorvel-<version>-x64.msi          the Windows installer
#   zorvel_<version>_amd64.deb        the Debian package
#   zorvel-<version>.tar.gz           the source of the commit
#   SHA256SUMS
#   RELEASE-NOTES.md                  the version's entry in CHANGELOG.md
# Everything is built afresh, with the commit's date as SOURCE_DATE_EPOCH, so that
# another clone of the same commit gives the same bytes (doc/releasing.md).
# The folder may hold an earlier release, whose files go; anything else in it
# and the script refuses to start.
#   --allow-dirty  build even with uncommitted changes; the version says
#                  "~dirty", which sorts below the release itself
# With ZORVEL_SIGN_PFX (and ZORVEL_SIGN_PASSWORD) naming a code-signing
# certificate, Zorvel.scr and the MSI are signed; ZORVEL_SIGN_TIMESTAMP_URL adds a
# timestamp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${ZORVEL_DIST_DIR:-$root/dist}
dirty=0
for arg in "$@"; do
  case $arg in
    --allow-dirty) dirty=1 ;;
    *) echo "usage: $0 [--allow-dirty]" >&2; exit 2 ;;
  esac
done

# The files a release writes, and no others, are ever removed from $dist: a
# mistyped ZORVEL_DIST_DIR (the home folder, say) must cost nobody their files.
ours=(-name 'Zorvel-*-windows-x64.zip' -o -name 'Zorvel-*-x64.msi' -o -name 'zorvel_*_amd64.deb'
      -o -name 'zorvel-*.tar.gz' -o -name SHA256SUMS -o -name RELEASE-NOTES.md)
if [ -e "$dist" ] || [ -L "$dist" ]; then
  [ -d "$dist" ] || { echo "release.sh: $dist is not a folder" >&2; exit 1; }
  other=$(find "$dist" -mindepth 1 -maxdepth 1 -not \( -type f \( "${ours[@]}" \) \) -print -quit)
  if [ -n "$other" ]; then
    echo "release.sh: $dist holds ${other##*/}, which a release does not write; name an empty or new folder in ZORVEL_DIST_DIR" >&2
    exit 1
  fi
fi

cd "$root"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  if [ "$dirty" = 0 ]; then
    echo "release.sh: tracked files have uncommitted changes; a release is built from a" >&2
    echo "commit, so that its source tarball and its binaries match. Commit them, or" >&2
    echo "pass --allow-dirty for a build marked as dirty." >&2
    git status --short --untracked-files=no >&2
    exit 1
  fi
else
  dirty=0
fi

bash scripts/deps.sh build package windows release

version=$(sed -n 's/^project(Zorvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }
# The users' account of the version, CHANGELOG.md's entry, is its notes.
notes=$(awk -v v="$version" '/^## / { on = ($2 == v) } on' CHANGELOG.md)
[ -n "$notes" ] || { echo "release.sh: CHANGELOG.md has no entry \"## $version\"" >&2; exit 1; }
# Everywhere the version is shown, a dirty build says so; "~" sorts it below the
# release in dpkg, and the MSI shows it in its name (its version stays numeric).
name=$version
[ "$dirty" = 1 ] && name=$version~dirty
# Everything from this commit, even if HEAD moves while the release is built.
commit=$(git rev-parse HEAD)
export SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit")
export TZ=UTC LC_ALL=C.UTF-8
umask 022
# No compiler cache: an object cached from another folder carries that folder's
# build (a release made with ccache gave another Linux program than one without).
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER ZORVEL_CCACHE
export CCACHE_DISABLE=1

mkdir -p "$dist"
find "$dist" -mindepth 1 -maxdepth 1 -type f \( "${ours[@]}" \) -delete
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Windows program, from an empty build folder.
winbuild=$root/build-release-win
rm -rf "$winbuild"
scr=$(ZORVEL_WINDOWS_BUILD_DIR=$winbuild ZORVEL_WINDOWS_BUILD_TYPE=Release \
  bash scripts/windows.sh -DZORVEL_REPRODUCIBLE=ON | tail -1)
mkdir -p "$work/win"
cp "$scr" "$work/win/Zorvel.scr"
if [ -n "${ZORVEL_SIGN_PFX:-}" ]; then
  bash packaging/sign.sh "$work/win/Zorvel.scr"
else
  echo "release.sh: ZORVEL_SIGN_PFX is not set; Zorvel.scr and the MSI are not signed" >&2
fi

# Windows readers want CR LF.
sed 's/$/\r/' LICENSE >"$work/win/LICENSE.txt"
sed 's/$/\r/' THIRD-PARTY-NOTICES.txt >"$work/win/THIRD-PARTY-NOTICES.txt"
sed 's/$/\r/' packaging/README.txt >"$work/win/README.txt"

# The zip: fixed order, modes and dates, no extra fields.
zip=$dist/Zorvel-$name-windows-x64.zip
chmod 644 "$work/win"/*
touch -d "@$SOURCE_DATE_EPOCH" "$work/win"/*
(cd "$work/win" && zip -q -X -D "$zip" Zorvel.scr LICENSE.txt THIRD-PARTY-NOTICES.txt README.txt)
strip-nondeterminism -t zip "$zip" >/dev/null

msi=$dist/Zorvel-$name-x64.msi
bash packaging/msi.sh "$msi" "$name" "$work/win/Zorvel.scr" "$work/win/LICENSE.txt" \
  "$work/win/THIRD-PARTY-NOTICES.txt"
if [ -n "${ZORVEL_SIGN_PFX:-}" ]; then
  bash packaging/sign.sh "$msi"
fi

# The Debian package, from an empty build folder too.
linbuild=$root/build-release
rm -rf "$linbuild"
debversion=()
[ "$dirty" = 1 ] && debversion=(-DCPACK_DEBIAN_PACKAGE_VERSION="$name")
deb=$(ZORVEL_BUILD_DIR=$linbuild bash scripts/package.sh -DZORVEL_REPRODUCIBLE=ON \
  -DZORVEL_BUILD_TESTS=OFF -DZORVEL_BUILD_BENCH=OFF "${debversion[@]}" | tail -1)
cp "$deb" "$dist/zorvel_${name}_amd64.deb"

# The source: the commit as git has it (its date on every file), and, for a dirty
# build, the work tree's tracked files as they are. The releaser's own git
# settings stay out: line endings (core.autocrlf, core.eol, a global attributes
# file) and the modes (tar.umask) are pinned, so the bytes are the commit's.
tarball=$dist/zorvel-$name.tar.gz
pinned=(git -c core.autocrlf=false -c core.eol=lf -c core.attributesFile=/dev/null -c tar.umask=0022)
if [ "$dirty" = 1 ]; then
  tree=$("${pinned[@]}" stash create || true)
  tree=${tree:-$commit}
else
  tree=$commit
fi
"${pinned[@]}" archive --format=tar --prefix="zorvel-$name/" "$tree" | gzip -9n >"$tarball"
printf '%s\n' "$notes" >"$dist/RELEASE-NOTES.md"

cd "$dist"
files=(Zorvel-$name-windows-x64.zip Zorvel-$name-x64.msi zorvel_${name}_amd64.deb zorvel-$name.tar.gz)
chmod 644 "${files[@]}"
sha256sum "${files[@]}" >SHA256SUMS
chmod 644 RELEASE-NOTES.md
for f in "${files[@]}" SHA256SUMS RELEASE-NOTES.md; do
  printf '%-36s %10s bytes\n' "$f" "$(stat -c %s "$f")"
done
echo "in $dist"
