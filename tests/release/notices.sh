#!/usr/bin/env bash
# THIRD-PARTY-NOTICES.txt names everything that the static link of Zorvel.scr
# takes in. The link is run again with a link map; every archive member and
# object from outside the build that it uses needs a line in
# packaging/linked-archives.txt, and every component named there a section in
# the notices. A line that the link no longer needs fails too, so that the
# notices stay what is really linked.
#   notices.sh SOURCE_DIR DIST_DIR WINDOWS_BUILD_DIR VERSION
set -euo pipefail
src=$1 winbuild=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
list=$src/packaging/linked-archives.txt
notices=$src/THIRD-PARTY-NOTICES.txt
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The link command as CMake wrote it, run where CMake runs it, into a scratch
# file, with a link map: the archive members the link uses (a named archive
# whose members go unused adds nothing) and the plain objects it loads.
dir=$winbuild/app
cmd=$(cat "$dir/CMakeFiles/zorvel.dir/link.txt")
(cd "$dir" && eval "$cmd -Wl,-Map='$tmp/map' -o '$tmp/Zorvel.scr'") >"$tmp/log" 2>&1 \
  || { cat "$tmp/log"; fail "the link with a map failed"; }
{
  awk '/^Archive member included/ {on=1; next} /^(Discarded input sections|Memory Configuration)/ {exit}
       on && /^[^ ].*\.a\(.*\)$/ {print $1}' "$tmp/map"
  awk '$1 == "LOAD" && $2 ~ /\.o$/ {print $2}' "$tmp/map"
} | grep -v "^$winbuild/\|^CMakeFiles/\|^\.\./\|^lib[^/]*\.a(" \
  | sed -E 's#^.*/([^/(]+)(\(.*\))?$#\1\2#' | sort -u >"$tmp/inputs"
[ -s "$tmp/inputs" ] || fail "the link map shows no library"

# The list: "name  component" (two spaces or more between), # comments.
sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$list" >"$tmp/list"
status=0
lookup() { awk -F'  +' -v n="$1" '$1 == n {print $2; found=1} END {exit !found}' "$tmp/list"; }
used=()
while read -r input; do
  archive=${input%%(*}
  # A member of its own (a bundled library inside Qt's archives), else the archive.
  if lookup "$input" >/dev/null; then
    used+=("$input")
  elif lookup "$archive" >/dev/null; then
    used+=("$archive")
  else
    echo "FAIL: the link takes in $input, which packaging/linked-archives.txt does not name" >&2
    status=1
  fi
done <"$tmp/inputs"

printf '%s\n' "${used[@]}" | sort -u >"$tmp/used"
while IFS= read -r line; do
  name=$(awk -F'  +' '{print $1}' <<<"$line")
  component=$(awk -F'  +' '{print $2}' <<<"$line")
  if ! grep -qxF "$name" "$tmp/used"; then
    echo "FAIL: packaging/linked-archives.txt names $name, which the link no longer takes in" >&2
    status=1
  fi
  if ! grep -qE "^[0-9]+\. .*$(sed 's/[].[*^$()+?{}|\\]/\\&/g' <<<"$component")" "$notices"; then
    echo "FAIL: THIRD-PARTY-NOTICES.txt has no section for $component ($name)" >&2
    status=1
  fi
done <"$tmp/list"

# The notices name the Qt source the cached Qt was built from.
qtsource=$(dpkg-query -W -f='${db:Status-Abbrev}${source:Version}\n' libqt5core5a libqt5core5t64 2>/dev/null | sed -n 's/^ii *//p' | head -1 || true)
grep -qF "qtbase-opensource-src=$qtsource" "$notices" \
  || { echo "FAIL: the notices do not name the Qt source $qtsource that scripts/winqt.sh builds" >&2; status=1; }
[ "$status" = 0 ] && echo "the notices cover all $(wc -l <"$tmp/inputs") inputs of the link"
exit "$status"
