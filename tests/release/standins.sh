#!/usr/bin/env bash
# scripts/release.sh around its builds, which are stand-ins here, so that it
# takes seconds, needs no Windows Qt and cannot touch the real tree: the work
# tree's release.sh runs in a clone whose install, build and package steps are
# replaced, and committed, so that the clone is clean.
# - The folder it writes into (ZORVEL_DIST_DIR): one that holds anything a
#   release does not write is refused before anything is built or removed,
#   with one line that says why; an earlier release's files are removed.
# - The source tarball is the commit's bytes whatever the releaser's git
#   settings (core.autocrlf, tar.umask): no CR LF, fixed modes.
# - A dirty build says ~dirty everywhere, and its package sorts below the
#   release.
#   standins.sh SOURCE_DIR
set -euo pipefail
src=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d /var/tmp/zorvel-standins.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
clone=$tmp/clone
git clone -q --no-local "$src" "$clone"
cp "$src/scripts/release.sh" "$clone/scripts/release.sh"
v=$(sed -n 's/^project(Zorvel VERSION \([0-9.]*\).*/\1/p' "$clone/CMakeLists.txt")
printf '#!/usr/bin/env bash\nexit 0\n' >"$clone/scripts/deps.sh"
printf 'MZ stand-in\n' >"$tmp/Zorvel.scr"
# The Windows build notes that the script got that far, and stops it there
# when STANDIN_STOP is set.
cat >"$clone/scripts/windows.sh" <<END
#!/usr/bin/env bash
touch "$tmp/built"
[ -z "\${STANDIN_STOP:-}" ] || exit 3
echo "$tmp/Zorvel.scr"
END
printf '#!/usr/bin/env bash\ntouch "$1"\necho "$2" >"%s/msi-version"\n' "$tmp" >"$clone/packaging/msi.sh"
cat >"$clone/scripts/package.sh" <<END
#!/usr/bin/env bash
printf '%s\n' "\$@" >"$tmp/package-arguments"
echo deb >"$tmp/stand-in.deb"
echo "$tmp/stand-in.deb"
END
git -C "$clone" -c user.name=test -c user.email=test@example.org commit -qam "stand-ins"

release() { # dist [options] -> exit code; stderr in $tmp/err
  local dist=$1 rc=0
  shift
  rm -f "$tmp/built"
  (cd "$clone" && ZORVEL_DIST_DIR=$dist bash scripts/release.sh "$@") >/dev/null 2>"$tmp/err" || rc=$?
  echo "$rc"
}

# A folder of the user's, with an earlier release beside their file.
export STANDIN_STOP=1
mkdir "$tmp/home"
echo "the user's" >"$tmp/home/notes.txt"
touch "$tmp/home/Zorvel-0.9.0-x64.msi" "$tmp/home/SHA256SUMS"
rc=$(release "$tmp/home")
[ "$rc" != 0 ] || fail "release.sh accepted a folder with the user's notes.txt in it"
[ "$(cat "$tmp/home/notes.txt" 2>/dev/null)" = "the user's" ] || fail "release.sh removed the user's notes.txt"
[ -e "$tmp/home/Zorvel-0.9.0-x64.msi" ] && [ -e "$tmp/home/SHA256SUMS" ] \
  || fail "release.sh removed files from a folder it refused"
[ ! -e "$tmp/built" ] || fail "release.sh started building before it refused the folder"
[ "$(wc -l <"$tmp/err")" = 1 ] && grep -q notes.txt "$tmp/err" \
  || fail "the refusal is not one line that names notes.txt: $(cat "$tmp/err")"

# A folder in the folder counts too; so does a file in place of the folder.
mkdir -p "$tmp/nested/photos"
[ "$(release "$tmp/nested")" != 0 ] && [ -d "$tmp/nested/photos" ] || fail "release.sh took a folder with a folder in it"
echo "the user's" >"$tmp/file"
[ "$(release "$tmp/file")" != 0 ] && [ "$(cat "$tmp/file")" = "the user's" ] || fail "release.sh took a file for its folder"

# An earlier release alone: its files go, and the release goes on to build.
mkdir "$tmp/dist"
touch "$tmp/dist/Zorvel-0.9.0-x64.msi" "$tmp/dist/Zorvel-0.9.0-windows-x64.zip" \
  "$tmp/dist/zorvel_0.9.0_amd64.deb" "$tmp/dist/zorvel-0.9.0.tar.gz" "$tmp/dist/SHA256SUMS" \
  "$tmp/dist/RELEASE-NOTES.md"
release "$tmp/dist" >/dev/null
[ -e "$tmp/built" ] || fail "release.sh refused a folder holding only an earlier release: $(cat "$tmp/err")"
[ -z "$(ls -A "$tmp/dist")" ] || fail "an earlier release's files are still there: $(ls -A "$tmp/dist")"
unset STANDIN_STOP

# A whole release, under a releaser's git settings that change what git
# archive writes, into a folder that does not exist yet.
printf '[core]\n\tautocrlf = true\n[tar]\n\tumask = 0077\n' >"$tmp/gitconfig"
export GIT_CONFIG_GLOBAL=$tmp/gitconfig
rc=$(release "$tmp/new/dist")
[ "$rc" = 0 ] || fail "the release with stand-ins failed ($rc): $(cat "$tmp/err")"
tarball=$tmp/new/dist/zorvel-$v.tar.gz
mkdir "$tmp/src"
tar -xzf "$tarball" -C "$tmp/src"
! grep -rlI $'\r$' "$tmp/src" >"$tmp/crlf" || fail "the tarball has CR LF in $(head -3 "$tmp/crlf")"
[ "$(tar -tvzf "$tarball" | awk '{print $1}' | sort -u | tr '\n' ' ')" = "-rw-r--r-- -rwxr-xr-x drwxr-xr-x " ] \
  || fail "the tarball's modes follow the releaser's: $(tar -tvzf "$tarball" | awk '{print $1}' | sort -u | tr '\n' ' ')"
cmp -s "$tarball" <(git -C "$clone" -c core.autocrlf=false -c tar.umask=0022 archive --format=tar \
  --prefix="zorvel-$v/" HEAD | gzip -9n) || fail "the tarball is not the commit's"
[ "$(cat "$tmp/msi-version")" = "$v" ] || fail "the MSI of a release is made as $(cat "$tmp/msi-version")"

# A dirty build: ~dirty in every name, and a package that sorts below the release.
echo "a change" >>"$clone/README.md"
rc=$(release "$tmp/dirty" --allow-dirty)
[ "$rc" = 0 ] || fail "the dirty release with stand-ins failed ($rc): $(cat "$tmp/err")"
[ "$(ls "$tmp/dirty" | tr '\n' ' ')" = "RELEASE-NOTES.md SHA256SUMS Zorvel-$v~dirty-windows-x64.zip \
Zorvel-$v~dirty-x64.msi zorvel-$v~dirty.tar.gz zorvel_$v~dirty_amd64.deb " ] \
  || fail "a dirty release wrote $(ls "$tmp/dirty" | tr '\n' ' ')"
[ "$(cat "$tmp/msi-version")" = "$v~dirty" ] || fail "the dirty MSI is made as $(cat "$tmp/msi-version")"
debversion=$(sed -n 's/^-DCPACK_DEBIAN_PACKAGE_VERSION=//p' "$tmp/package-arguments")
[ "$debversion" = "$v~dirty" ] || fail "the dirty package's version is '$debversion'"
dpkg --compare-versions "$debversion" lt "$v" || fail "the dirty package $debversion sorts above the release $v"
echo "release.sh: output folder, tarball and dirty names hold"
