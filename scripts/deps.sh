#!/usr/bin/env bash
# Installs what building, running and testing Zorvel needs on Debian 12; a no-op once all is there.
# With packages named as arguments, installs those instead (for the other scripts).
set -euo pipefail
pkgs=("$@")
[ $# -gt 0 ] || pkgs=(
  cmake g++ make pkg-config
  clang libclang-rt-14-dev
  qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev
  libgl1-mesa-dev libgl1-mesa-dri libglx-mesa0 mesa-utils
  libxcb1-dev libx11-xcb-dev libqt5x11extras5-dev
  libbenchmark-dev python3
  dpkg-dev file lintian
  xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick
  xserver-xorg-core xserver-xorg-video-dummy
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine64 icoutils
  fonts-dejavu-core
  dbus-x11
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
