#!/usr/bin/env bash
# scripts/release.sh and the folder it writes into (ZORVEL_DIST_DIR): a folder
# that holds anything a release does not write is refused before anything is
# built or removed, with one line that says why; an earlier release's files are
# removed, and nothing else. It runs the work tree's release.sh in a clone whose
# install and build steps are stand-ins, so it takes seconds and cannot touch
# the real tree.
#   distdir.sh SOURCE_DIR
set -euo pipefail
src=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d /var/tmp/zorvel-distdir.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
clone=$tmp/clone
git clone -q --no-local "$src" "$clone"
cp "$src/scripts/release.sh" "$clone/scripts/release.sh"
printf '#!/usr/bin/env bash\nexit 0\n' >"$clone/scripts/deps.sh"
# The build stand-in notes that the script got that far, and stops it there.
printf '#!/usr/bin/env bash\ntouch "%s/built"\nexit 3\n' "$tmp" >"$clone/scripts/windows.sh"

release() { # dist -> exit code; stderr in $tmp/err
  rm -f "$tmp/built"
  local rc=0
  (cd "$clone" && ZORVEL_DIST_DIR=$1 bash scripts/release.sh --allow-dirty) >/dev/null 2>"$tmp/err" || rc=$?
  echo "$rc"
}

# A folder of the user's, with an earlier release beside their file.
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
# And a folder that is not there yet is made.
release "$tmp/new/dist" >/dev/null
[ -e "$tmp/built" ] && [ -d "$tmp/new/dist" ] || fail "release.sh did not make a new folder: $(cat "$tmp/err")"
echo "release.sh removes only a release's files, and refuses any other folder"
