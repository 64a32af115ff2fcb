#!/usr/bin/env bash
# Builds the Windows installer from packaging/zorvel.wxs with wixl (msitools):
#   bash packaging/msi.sh OUT.msi VERSION Zorvel.scr LICENSE THIRD-PARTY-NOTICES.txt
# The same inputs give the same bytes: codes derived from the version and the
# contents, times and the cabinet's file dates from SOURCE_DATE_EPOCH.
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 OUT.msi VERSION Zorvel.scr LICENSE NOTICES" >&2; exit 2; }
out=$1 version=$2 scr=$3 license=$4 notices=$5
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/deps.sh" wixl msitools faketime >&2
epoch=${SOURCE_DATE_EPOCH:-$(date +%s)}

# A GUID from a hash, so that the same input always gives the same code.
guid() { sha1sum | sed -E 's/^(.{8})(.{4}).(.{3}).(.{3})(.{12}).*/\1-\2-5\3-8\4-\5/' | tr a-f A-F; }
# One product code per version: a second install of the same version is a
# maintenance run, not a second entry; a higher version is a major upgrade.
product=$(echo "zorvel product $version" | guid)
# The package code names these exact contents.
package=$(cat "$here/zorvel.wxs" "$scr" "$license" "$notices" | { cat; echo "$version"; } | guid)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The cabinet records the files' dates.
install -m644 "$scr" "$tmp/Zorvel.scr"
install -m644 "$license" "$tmp/LICENSE.txt"
install -m644 "$notices" "$tmp/THIRD-PARTY-NOTICES.txt"
touch -d "@$epoch" "$tmp"/*
at=(faketime -f "@$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')")
cp "$here/zorvel.wxs" "$tmp/"
# wixl takes sources relative to the folder it runs in.
(cd "$tmp" && TZ=UTC "${at[@]}" wixl -a x64 -o out.msi -D Version="$version" -D ProductCode="$product" \
  -D Scr=Zorvel.scr -D License=LICENSE.txt -D Notices=THIRD-PARTY-NOTICES.txt zorvel.wxs)
# What wixl cannot say: component conditions (only with ACTIVATE=1, and only where
# there was a value to keep) and a package code of our choosing (it draws one).
cond() { echo "UPDATE Component SET Condition='$2' WHERE Component='$1'"; }
TZ=UTC "${at[@]}" msibuild "$tmp/out.msi" \
  -q "$(cond Activation 'ACTIVATE="1"')" \
  -q "$(cond KeepSaver 'ACTIVATE="1" AND PREVSAVER')" \
  -q "$(cond KeepActive 'ACTIVATE="1" AND PREVACTIVE')"
TZ=UTC "${at[@]}" msibuild "$tmp/out.msi" -s "Zorvel screen saver" "Zorvel developers" "x64;1033" "{$package}"
mv "$tmp/out.msi" "$out"
chmod 644 "$out"
