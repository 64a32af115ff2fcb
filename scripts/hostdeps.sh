#!/usr/bin/env bash
# Installs what the real-host tests need on Debian 12: the two screen-saver
# daemons, a session bus for the one that needs it and the settings store it reads.
set -euo pipefail
pkgs=(
  passwd
  xscreensaver xscreensaver-gl mate-screensaver
  dbus dbus-x11 libglib2.0-bin dconf-gsettings-backend dconf-service
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
