#!/usr/bin/env bash
# Every download of the release is complete and checks out: SHA256SUMS passes,
# the licence and the notices are in the zip, the MSI, the package and the
# tarball, and the archives carry fixed owners, modes and dates.
#   downloads.sh SOURCE_DIR DIST_DIR WINDOWS_BUILD_DIR VERSION
set -euo pipefail
src=$1 dist=$2 v=$4
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$dist"
zip=Zorvel-$v-windows-x64.zip msi=Zorvel-$v-x64.msi deb=zorvel_${v}_amd64.deb tarball=zorvel-$v.tar.gz

sha256sum --quiet -c SHA256SUMS || fail "SHA256SUMS does not match"
[ "$(cut -d' ' -f3 SHA256SUMS | sort)" = "$(printf '%s\n' "$zip" "$msi" "$deb" "$tarball" | sort)" ] \
  || fail "SHA256SUMS should name exactly the four downloads"

crlf() { sed 's/$/\r/' "$1"; }
# The zip: the four files, the texts as Windows readers want them.
[ "$(unzip -Z1 "$zip" | sort)" = "$(printf '%s\n' LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt Zorvel.scr)" ] \
  || fail "$zip holds $(unzip -Z1 "$zip" | tr '\n' ' ')"
cmp -s <(unzip -p "$zip" LICENSE.txt) <(crlf "$src/LICENSE") || fail "LICENSE.txt in the zip differs from LICENSE"
cmp -s <(unzip -p "$zip" THIRD-PARTY-NOTICES.txt) <(crlf "$src/THIRD-PARTY-NOTICES.txt") \
  || fail "the zip's notices differ from THIRD-PARTY-NOTICES.txt"
[ "$(unzip -p "$zip" Zorvel.scr | head -c2)" = MZ ] || fail "Zorvel.scr in the zip is no Windows program"
# One date and one mode for every entry.
[ "$(unzip -Z -T "$zip" | awk '$1 ~ /^-/ {print $1, $7}' | sort -u | wc -l)" = 1 ] \
  || fail "the zip's entries differ in mode or date: $(unzip -Z -T "$zip")"

# The MSI: the same three files.
mkdir "$tmp/msi"
(cd "$tmp/msi" && msiextract "$dist/$msi" >/dev/null)
for f in Zorvel.scr LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  found=$(find "$tmp/msi" -name "$f" | head -1)
  [ -n "$found" ] || fail "$msi lacks $f"
  cmp -s "$found" <(unzip -p "$zip" "$f") || fail "$f in $msi differs from the zip's"
done

# The package: the DEP-5 copyright with the MIT (Expat) licence.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/zorvel/copyright >"$tmp/copyright"
cmp -s "$tmp/copyright" "$src/packaging/copyright" || fail "$deb's copyright is not packaging/copyright"
grep -qx 'License: Expat' "$tmp/copyright" || fail "$deb's copyright names no Expat licence"
[ "$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --numeric-owner | awk '{print $2}' | sort -u)" = 0/0 ] \
  || fail "$deb holds files not owned by root"

# The tarball: the commit's tree, licence, notices and build scripts, root-owned.
tar -tzf "$tarball" >"$tmp/list"
for f in LICENSE THIRD-PARTY-NOTICES.txt scripts/release.sh scripts/winqt.sh scripts/windows.sh \
         packaging/zorvel.wxs CMakeLists.txt; do
  grep -qx "zorvel-$v/$f" "$tmp/list" || fail "$tarball lacks $f"
done
[ "$(tar -tvzf "$tarball" --numeric-owner | awk '{print $2}' | sort -u)" = 0/0 ] \
  || fail "$tarball holds files not owned by root"
# As committed, whatever the releaser's git settings: no CR LF, fixed modes.
mkdir "$tmp/src"
tar -xzf "$tarball" -C "$tmp/src"
! grep -rlI $'\r$' "$tmp/src" >"$tmp/crlf" || fail "$tarball has CR LF in $(head -3 "$tmp/crlf")"
[ "$(tar -tvzf "$tarball" | awk '{print $1}' | sort -u | tr '\n' ' ')" = "-rw-r--r-- -rwxr-xr-x drwxr-xr-x " ] \
  || fail "$tarball has modes $(tar -tvzf "$tarball" | awk '{print $1}' | sort -u | tr '\n' ' ')"

# The notes and the Debian changelog are the version's entry in CHANGELOG.md.
cmp -s RELEASE-NOTES.md <(printf '%s\n' "$(awk -v v="$v" '/^## / { on = ($2 == v) } on' "$src/CHANGELOG.md")") \
  || fail "RELEASE-NOTES.md is not the entry for $v in CHANGELOG.md"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/zorvel/changelog.gz | gzip -dc >"$tmp/changelog"
cmp -s "$tmp/changelog" <(bash "$src/packaging/debchangelog.sh" "$src/CHANGELOG.md") \
  || fail "$deb's changelog is not CHANGELOG.md's"
[ "$(head -1 "$tmp/changelog")" = "zorvel ($v) unstable; urgency=medium" ] \
  || fail "$deb's changelog begins with $(head -1 "$tmp/changelog"), not version $v"
! awk 'length > 80' "$tmp/changelog" | grep . || fail "$deb's changelog has lines over 80 columns (above)"
echo "downloads complete: $zip $msi $deb $tarball"
