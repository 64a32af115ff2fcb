#!/usr/bin/env bash
# Installs the Debian packages that a task needs, and nothing else; a no-op once they
# are there. Arguments are the groups below (none: build) or plain package names.
#   build     compile Zorvel, its tests and (with libbenchmark-dev) its benchmarks,
#             against Qt 5, or Qt 6 when ZORVEL_QT=6
#   run       show the field: OpenGL in software (Mesa's llvmpipe)
#   headless  a private X server and a screenshot of it, where there is no display
#   test      the suite's X servers and clients, fonts, session bus, clang, ccache
#   package   the Debian package and its check
#   bench     the benchmarks
#   windows   the cross build of the Windows program and of its static Qt
#   wine      the Windows program's tests under Wine
#   hosts     the screen-saver daemons that the real-host test runs the package under
#             (xfce4-screensaver on Debian 13 only: Debian 12 has none)
#   desktops  the desktops' settings daemons and tools of the motion test
#   wayland   headless sway and mutter for the Wayland tests, their screenshots and input, and
#             Qt's Wayland platform (Qt 5, or Qt 6 when ZORVEL_QT=6)
#   msi       the Windows installer (packaging/msi.sh)
#   sign      Authenticode signatures (packaging/sign.sh)
#   release   a release (scripts/release.sh): msi and sign, the archives
#   release-test  the release's own checks (tests/release)
#   debootstrap   the Debian 13 root of scripts/test.sh --debian13
# Package names are Debian 12's (bookworm) or Debian 13's (trixie), by the release
# this runs on (ZORVEL_DEBIAN overrides it); on another release it names what it
# cannot choose and stops. Without root it installs nothing: it prints the apt-get
# line needed and fails. With --list it only prints the packages, one a line.
set -euo pipefail
list=
if [ "${1:-}" = --list ]; then list=1; shift; fi
[ $# -gt 0 ] || set -- build
release=${ZORVEL_DEBIAN:-$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")}
# What the releases name differently: the runtime of their clang (for the fuzz test
# and the sanitized build), Qt 5's core library, which Debian 13 renamed for its
# 64-bit time_t, KDE's configuration tools, and xfce4-screensaver, new in Debian 13.
known=1
case $release in
  bookworm) clang_rt=libclang-rt-14-dev; qt5core=libqt5core5a; xfce_saver=; kconfig=libkf5config-bin ;;
  trixie) clang_rt=libclang-rt-19-dev; qt5core=libqt5core5t64; xfce_saver=xfce4-screensaver; kconfig=libkf6config-bin ;;
  *) clang_rt=; qt5core=; xfce_saver=; kconfig=; known= ;;
esac
unknown=()
pkgs=()
add() {
  local want
  for want in "$@"; do
    case $want in
      build) pkgs+=(cmake g++ make pkg-config libgl-dev libglvnd-dev libxcb1-dev libx11-xcb-dev
                    libwayland-dev wayland-protocols plasma-wayland-protocols libdconf-dev)
             if [ "${ZORVEL_QT:-5}" = 6 ]; then
               pkgs+=(qt6-base-dev libqt6opengl6-dev)
             else
               pkgs+=(qtbase5-dev qtbase5-dev-tools libqt5x11extras5-dev)
             fi ;;
      run) pkgs+=(libgl1-mesa-dri libglx-mesa0) ;;
      headless) pkgs+=(xvfb imagemagick) ;;
      test) pkgs+=(xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick
                   xserver-xorg-core xserver-xorg-video-dummy fonts-dejavu-core dbus-x11
                   dconf-cli desktop-file-utils clang ccache)
            if [ -n "$clang_rt" ]; then pkgs+=("$clang_rt"); else unknown+=("clang's runtime (Debian 12: libclang-rt-14-dev)"); fi ;;
      package) pkgs+=(dpkg-dev file lintian) ;;
      bench) pkgs+=(libbenchmark-dev python3 xvfb xauth x11-utils) ;;
      windows) pkgs+=(cmake make perl python3 dpkg-dev g++-mingw-w64-x86-64-posix
                      gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
               if [ -n "$qt5core" ]; then pkgs+=("$qt5core"); else unknown+=("Qt 5's core library (Debian 12: libqt5core5a)"); fi ;;
      wine) pkgs+=(wine64 icoutils) ;;
      hosts) pkgs+=(passwd xscreensaver xscreensaver-gl mate-screensaver
                    dbus dbus-x11 libglib2.0-bin dconf-gsettings-backend dconf-service)
             if [ -n "$xfce_saver" ]; then pkgs+=("$xfce_saver" xfconf); fi ;;
      wayland) pkgs+=(sway grim wtype libwayland-dev mutter dbus-daemon)
               if [ "${ZORVEL_QT:-5}" = 6 ]; then pkgs+=(qt6-wayland); else pkgs+=(qtwayland5); fi ;;
      # KDE's settings write through KConfig, whose command-line writer is
      # kwriteconfig5 on Debian 12 (Plasma 5) and kwriteconfig6 on 13 (Plasma 6).
      desktops) pkgs+=(dbus libglib2.0-bin dconf-gsettings-backend dconf-service xsettingsd
                       gnome-settings-daemon mate-settings-daemon xfce4-settings xfconf)
                if [ -n "$kconfig" ]; then pkgs+=("$kconfig"); else unknown+=("KConfig's tools (Debian 12: libkf5config-bin)"); fi ;;
      msi) pkgs+=(wixl msitools faketime gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64) ;;
      sign) pkgs+=(osslsigncode) ;;
      release) add msi sign; pkgs+=(git zip strip-nondeterminism) ;;
      release-test) pkgs+=(git unzip openssl osslsigncode msitools dpkg diffoscope-minimal) ;;
      debootstrap) pkgs+=(debootstrap util-linux) ;;
      *) pkgs+=("$want") ;;
    esac
  done
}
add "$@"
if [ -n "$list" ] && [ ${#unknown[@]} -eq 0 ]; then printf '%s\n' "${pkgs[@]}" | sort -u; exit 0; fi
missing=()
for p in $(printf '%s\n' "${pkgs[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Where the release is not known, nothing is installed by names that might be wrong.
if [ -z "$known" ] && [ $((${#missing[@]} + ${#unknown[@]})) -gt 0 ]; then
  echo "deps.sh: Debian release '${release:-unknown}' is not one these scripts know (bookworm, trixie)." >&2
  [ ${#missing[@]} -eq 0 ] || echo "Missing, by the names of Debian 12 and 13: ${missing[*]}" >&2
  [ ${#unknown[@]} -eq 0 ] || printf 'Missing, by a name of its own on each release: %s\n' "${unknown[@]}" >&2
  echo "Install those, or add the release's names to scripts/deps.sh." >&2
  exit 1
fi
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
