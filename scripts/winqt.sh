#!/usr/bin/env bash
# Builds the static Qt that the Windows Zorvel.scr links, once: Debian's own qtbase
# source cross-compiled with mingw-w64 (posix threads: QtTest needs std::mutex).
# Prints the install prefix. The cache lives outside the work tree and is keyed by
# the Qt version and the configure line, so a changed line builds a new one.
set -euo pipefail
cache=${ZORVEL_CACHE:-/var/cache/zorvel}
triple=x86_64-w64-mingw32

bash "$(dirname "$0")/deps.sh" windows >&2

# The source of the very qtbase the Linux build uses (Debian 13 renamed its core
# library).
version=$(dpkg-query -W -f='${db:Status-Abbrev}${source:Version}\n' libqt5core5a libqt5core5t64 2>/dev/null | sed -n 's/^ii *//p' | head -1 || true)
[ -n "$version" ] || { echo "winqt.sh: Qt 5's core library is not installed (scripts/deps.sh windows)" >&2; exit 1; }
upstream=${version%%-*}; upstream=${upstream#*:}; upstream=${upstream%%+*}

# Only what Zorvel links: Core, Gui, Widgets, qtmain, the windows platform plugin
# and the windowsvista style, desktop OpenGL. Debian's repacked source has no
# wintab.h, hence no tablet events. Fonts come from Windows, images need no codecs,
# and the widgets and dialogs that Zorvel never shows are left out: a first build
# has to fit into a CI run.
opts=(-xplatform win32-g++ -device-option CROSS_COMPILE=$triple- -static -release
      -opensource -confirm-license -opengl desktop -platform linux-g++
      -nomake examples -nomake tests -no-dbus -no-icu -no-feature-sql
      -no-feature-tabletevent -no-feature-printer -no-openssl -no-feature-sessionmanager
      -no-feature-direct2d -qt-zlib -qt-libpng -no-libjpeg -no-gif -qt-pcre -qt-harfbuzz
      -no-freetype -no-feature-concurrent -no-feature-xml -optimize-size
      -no-feature-graphicsview -no-feature-mdiarea -no-feature-calendarwidget
      -no-feature-dockwidget -no-feature-textodfwriter -no-feature-pdf -no-feature-movie
      -no-feature-colordialog -no-feature-fontdialog -no-feature-filedialog
      -no-feature-wizard -no-feature-undocommand -no-feature-columnview -no-feature-vulkan)
key=$(printf '%s\n' "$version" "${opts[@]}" "$(x86_64-w64-mingw32-g++-posix -dumpversion)" | sha1sum | cut -c1-12)
prefix=$cache/qt-$upstream-win64-static-$key
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi
# One build at a time: a second run (another work tree, or a stress run) waits for
# the first one's Qt instead of removing its half-built folder.
mkdir -p "$cache"
exec 9>"$cache/winqt.lock"
flock 9
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

work=$cache/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work"
cd "$work"
# Source packages come from the suites the machine already uses, through a private
# list and state folder: the system's apt configuration is never touched.
apt=$work/apt
mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
for f in /etc/apt/sources.list.d/*.sources; do
  if [ -f "$f" ]; then sed 's/^Types: deb$/Types: deb-src/' "$f" >"$apt/sources.list.d/${f##*/}"; fi
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  if [ -f "$f" ]; then sed -n 's/^deb /deb-src /p' "$f"; fi
done >"$apt/sources.list"
aptopts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
apt-get "${aptopts[@]}" update -qq >&2
apt-get "${aptopts[@]}" source -qq "qtbase-opensource-src=$version" >"$work/source.log" 2>&1
srcdir=$(find "$work" -maxdepth 1 -type d -name 'qtbase-opensource-src-*' | head -1)

# The posix thread model's tools under the plain names that win32-g++ expects.
mkdir -p "$work/bin"
for t in gcc g++; do ln -sf "$(command -v $triple-$t-posix)" "$work/bin/$triple-$t"; done
export PATH=$work/bin:$PATH

mkdir -p "$work/build"
cd "$work/build"
log=$work/build.log
trap 'echo "building the Windows Qt failed; the end of $log:" >&2; tail -40 "$log" >&2' ERR
start=$SECONDS
echo "building the static Windows Qt into $prefix (once; about half an hour on 2 cores)" >&2
"$srcdir/configure" -prefix "$prefix" "${opts[@]}" >"$log" 2>&1
make sub-src-qmake_all >>"$log" 2>&1
j=$(nproc)
# The install targets build what they install, and what that needs.
make -j"$j" -C src sub-winmain-install_subtargets sub-widgets-install_subtargets \
  sub-platformsupport-install_subtargets >>"$log" 2>&1
make -j"$j" -C src/plugins/platforms sub-windows-install_subtargets >>"$log" 2>&1
make -j"$j" -C src/plugins/styles sub-windowsvista-install_subtargets >>"$log" 2>&1
make install_mkspecs >>"$log" 2>&1
# Qt's CMake files insist on qmake being there.
install -m755 bin/qmake "$prefix/bin/qmake"
echo "built the Windows Qt in $((SECONDS - start)) s" >&2
trap - ERR
touch "$prefix/.complete"
cd /
rm -rf "$work"
echo "$prefix"
