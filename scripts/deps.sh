#!/usr/bin/env bash
# Installs the Debian 12 packages that a task needs, and nothing else; a no-op once they
# are there. Arguments are the groups below (none: build) or plain package names.
#   build     compile Zorvel, its tests and (with libbenchmark-dev) its benchmarks
#   run       show the field: OpenGL in software (Mesa's llvmpipe)
#   headless  a private X server and a screenshot of it, where there is no display
#   test      the suite's X servers and clients, fonts, session bus, clang
#   package   the Debian package and its check
#   bench     the benchmarks
#   windows   the cross build of the Windows program and of its static Qt
#   wine      the Windows program's tests under Wine
#   hosts     the screen-saver daemons that the real-host test runs the package under
#   msi       the Windows installer (packaging/msi.sh)
#   sign      Authenticode signatures (packaging/sign.sh)
#   release   a release (scripts/release.sh): msi and sign, the archives
#   release-test  the release's own checks (tests/release)
# Without root it installs nothing: it prints the apt-get line needed and fails.
set -euo pipefail
[ $# -gt 0 ] || set -- build
pkgs=()
add() {
  local want
  for want in "$@"; do
    case $want in
      build) pkgs+=(cmake g++ make pkg-config qtbase5-dev qtbase5-dev-tools libgl1-mesa-dev
                    libxcb1-dev libx11-xcb-dev libqt5x11extras5-dev) ;;
      run) pkgs+=(libgl1-mesa-dri libglx-mesa0) ;;
      headless) pkgs+=(xvfb imagemagick) ;;
      test) pkgs+=(xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick
                   xserver-xorg-core xserver-xorg-video-dummy fonts-dejavu-core dbus-x11
                   clang libclang-rt-14-dev) ;;
      package) pkgs+=(dpkg-dev file lintian) ;;
      bench) pkgs+=(libbenchmark-dev python3 xvfb xauth x11-utils) ;;
      windows) pkgs+=(cmake make perl python3 dpkg-dev libqt5core5a g++-mingw-w64-x86-64-posix
                      gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64) ;;
      wine) pkgs+=(wine64 icoutils) ;;
      hosts) pkgs+=(passwd xscreensaver xscreensaver-gl mate-screensaver
                    dbus dbus-x11 libglib2.0-bin dconf-gsettings-backend dconf-service) ;;
      msi) pkgs+=(wixl msitools faketime gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64) ;;
      sign) pkgs+=(osslsigncode) ;;
      release) add msi sign; pkgs+=(git zip strip-nondeterminism) ;;
      release-test) pkgs+=(git unzip openssl osslsigncode msitools dpkg diffoscope-minimal) ;;
      *) pkgs+=("$want") ;;
    esac
  done
}
add "$@"
missing=()
for p in $(printf '%s\n' "${pkgs[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages; as root, run:" >&2
  echo "apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
