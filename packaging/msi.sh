#!/usr/bin/env bash
# Builds the Windows installer from packaging/zorvel.wxs with wixl (msitools):
#   bash packaging/msi.sh OUT.msi VERSION Zorvel.scr LICENSE THIRD-PARTY-NOTICES.txt
# VERSION is numeric (1.2.3), or numeric with a suffix (1.2.3~dirty) that the
# name in Apps then shows. The same inputs give the same bytes: codes derived
# from the MSI's contents, times and the cabinet's file dates from
# SOURCE_DATE_EPOCH.
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 OUT.msi VERSION Zorvel.scr LICENSE NOTICES" >&2; exit 2; }
out=$1 version=$2 scr=$3 license=$4 notices=$5
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../scripts/deps.sh" msi >&2
epoch=${SOURCE_DATE_EPOCH:-$(date +%s)}
# Windows Installer takes only numbers; a suffix goes into the product's name.
numeric=${version%%[!0-9.]*}
[[ $numeric =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "msi.sh: no numeric version in $version" >&2; exit 2; }
name=Zorvel
[ "$numeric" = "$version" ] || name="Zorvel ($version)"

# A GUID from a hash, so that the same input always gives the same code.
guid() { sha1sum | sed -E 's/^(.{8})(.{4}).(.{3}).(.{3})(.{12}).*/\1-\2-5\3-8\4-\5/' | tr a-f A-F; }
placeholder=00000000-0000-0000-0000-000000000000

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The cabinet records the files' dates.
install -m644 "$scr" "$tmp/Zorvel.scr"
install -m644 "$license" "$tmp/LICENSE.txt"
install -m644 "$notices" "$tmp/THIRD-PARTY-NOTICES.txt"
touch -d "@$epoch" "$tmp"/*
at=(faketime -f "@$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')")
cp "$here/zorvel.wxs" "$tmp/"
# The installer's own helper, with no path or time in it.
(cd "$here" && x86_64-w64-mingw32-gcc-posix -std=c11 -Wall -Wextra -Werror -Os -s -municode \
  -Wl,--no-insert-timestamp -o "$tmp/regvalue.exe" regvalue.c)
# Signed like Zorvel.scr when a release is signed (doc/releasing.md).
if [ -n "${ZORVEL_SIGN_PFX:-}" ]; then bash "$here/sign.sh" "$tmp/regvalue.exe"; fi
msi=$tmp/out.msi
# wixl takes sources relative to the folder it runs in.
(cd "$tmp" && TZ=UTC "${at[@]}" wixl -a x64 -o out.msi -D Version="$numeric" -D Name="$name" \
  -D ProductCode="$placeholder" -D Scr=Zorvel.scr -D License=LICENSE.txt \
  -D Notices=THIRD-PARTY-NOTICES.txt -D RegValue=regvalue.exe zorvel.wxs)

# What wixl cannot say:
# - actions that run a program from the Binary table (type 2, deferred 0x400,
#   impersonated; 0x40 ignores its exit code): packaging/regvalue.c, which
#   copies a value between HKCU keys with its type. zorvel.wxs tells where they
#   stand among the others.
# - a build of the same version replaces its sibling (VersionMax inclusive, 0x200)
#   rather than stopping with error 1638 or installing beside it (the row is a
#   key, so it is written anew; the UpgradeCode is zorvel.wxs's).
regvalue() { # action sequence condition from to name [ignore]
  echo "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('$1', $((2 + 0x400 + ${7:-0})), \
'RegValue', '\"$4\" \"$5\" $6')"
  echo "INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('$1', '$3', $2)"
}
desktop='Control Panel\Desktop' previous='Software\Zorvel\Previous'
queries=()
while IFS= read -r q; do queries+=(-q "$q"); done < <(
  regvalue KeepSaver 5002 ACTIVATING "$desktop" "$previous" SCRNSAVE.EXE
  regvalue KeepActive 5003 ACTIVATING "$desktop" "$previous" ScreenSaveActive
  regvalue RestoreSaver 2590 'RESTORING AND KEPTSAVER' "$previous" "$desktop" SCRNSAVE.EXE 64
  regvalue RestoreActive 2592 'RESTORING AND CURRENTACTIVE="1" AND KEPTACTIVE' "$previous" "$desktop" \
    ScreenSaveActive 64)
TZ=UTC "${at[@]}" msibuild "$msi" "${queries[@]}" \
  -q "DELETE FROM Upgrade WHERE ActionProperty='WIX_UPGRADE_DETECTED'" \
  -q "INSERT INTO Upgrade (UpgradeCode, VersionMax, Attributes, ActionProperty) \
VALUES ('{6221EA9E-4425-43DE-8839-8B87247EB703}', '$numeric', 513, 'WIX_UPGRADE_DETECTED')"

# - codes of our choosing (wixl draws a package code): both from a hash of the
#   MSI itself, built with placeholders, so that every input of it counts (the
#   files, this script, the tools) and a different MSI never shares a code.
#   Product and package code alike: a second, different build of a version is
#   another product, which replaces the first as an upgrade does.
summary() { TZ=UTC "${at[@]}" msibuild "$msi" -s "Zorvel screen saver" "Zorvel developers" "x64;1033" "{$1}"; }
summary "$placeholder"
sum=$(sha256sum "$msi" | cut -d' ' -f1)
product=$(echo "zorvel product $sum" | guid)
package=$(echo "zorvel package $sum" | guid)
TZ=UTC "${at[@]}" msibuild "$msi" -q "UPDATE Property SET Value='{$product}' WHERE Property='ProductCode'"
summary "$package"
mv "$msi" "$out"
chmod 644 "$out"
