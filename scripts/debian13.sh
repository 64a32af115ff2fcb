#!/usr/bin/env bash
# The Debian 13 leg of the tests (bash scripts/test.sh --debian13), run as root. In a
# Debian 13 root, made once with debootstrap and kept in the cache: the Qt 5 and the
# Qt 6 build with their unit and e2e tests (scripts/test.sh --qt 5, --qt 6), run.sh's
# screenshot, the desktops' settings daemons (tst_desktopmotion, each Qt), and the
# Debian package built here on Debian 12 installed there, run under xscreensaver and
# xfce4-screensaver by a user of the root, and removed (rows of tst_hosts).
# Arguments go to ctest in both builds. With --root alone it only makes the root (if
# the cache has none) and ends: .ci/run does that beside its first leg, which
# leaves the CPU to the root's downloads and unpacking for most of their time.
#
# The root is entered in a mount and a process namespace of its own: what is mounted
# or started in it ends with the run, also when a step fails, and nothing of it is
# ever mounted where the rest of the machine sees it.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cache=${ZORVEL_CACHE:-/var/cache/zorvel}
release=trixie
# The root holds a minimal Debian and what deps.sh names there for these groups.
groups=(build run headless test wayland hosts desktops)

# Inside the namespaces (as their first process): mount what the root needs, run
# the command in it, and take the mounts down again on the way out.
if [ "${1:-}" = --inside ]; then
  dir=$2 command=$3
  unmount() {
    local m
    for m in zorvel/src ${ZORVEL_CCACHE:+"${ZORVEL_CCACHE#/}"} etc/resolv.conf tmp run dev/shm dev/pts dev sys proc; do
      if mountpoint -q "$dir/$m"; then umount -l "$dir/$m" || true; fi
    done
  }
  trap unmount EXIT
  mount -t proc proc "$dir/proc"
  mount -t sysfs -o ro sysfs "$dir/sys"
  mount -t tmpfs -o mode=755 dev "$dir/dev"
  cp -a /dev/null /dev/zero /dev/full /dev/random /dev/urandom /dev/tty "$dir/dev/"
  mkdir "$dir/dev/pts" "$dir/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$dir/dev/pts"
  mount -t tmpfs -o mode=1777 shm "$dir/dev/shm"
  ln -s pts/ptmx "$dir/dev/ptmx"
  ln -s /proc/self/fd "$dir/dev/fd"
  ln -s /proc/self/fd/0 "$dir/dev/stdin"
  ln -s /proc/self/fd/1 "$dir/dev/stdout"
  ln -s /proc/self/fd/2 "$dir/dev/stderr"
  mount -t tmpfs -o mode=755 run "$dir/run"
  mount -t tmpfs -o mode=1777 tmp "$dir/tmp"
  # apt there resolves names as this machine does today.
  touch "$dir/etc/resolv.conf"
  mount --bind /etc/resolv.conf "$dir/etc/resolv.conf"
  mkdir -p "$dir/zorvel/src"
  mount --bind "$src" "$dir/zorvel/src"
  mount -o remount,bind,ro "$dir/zorvel/src"
  # The compiler cache of the run, where it names one, at the same path.
  if [ -n "${ZORVEL_CCACHE:-}" ]; then
    mkdir -p "$ZORVEL_CCACHE" "$dir$ZORVEL_CCACHE"
    mount --bind "$ZORVEL_CCACHE" "$dir$ZORVEL_CCACHE"
  fi
  status=0
  chroot "$dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ZORVEL_CCACHE="${ZORVEL_CCACHE:-}" \
    bash -euo pipefail -c "$command" || status=$?
  exit "$status"
fi

[ "$(id -u)" -eq 0 ] || { echo "debian13.sh: run it as root (debootstrap, chroot)" >&2; exit 1; }
root_only=
if [ "${1:-}" = --root ]; then root_only=1; shift; fi
bash "$src/scripts/deps.sh" debootstrap

# Runs a command in the root at $1, in namespaces of its own.
in_root() {
  local status=0
  unshare --mount --propagation private --pid --fork --kill-child \
    bash "$src/scripts/debian13.sh" --inside "$1" "$2" || status=$?
  if grep -qF " $1/" /proc/self/mountinfo; then
    echo "debian13.sh: something is still mounted under $1" >&2
    return 1
  fi
  return "$status"
}

# The machine's own Debian mirrors, as its apt sources name them.
mirror_of() {
  apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 2>/dev/null | awk -v r="$1" '$1 == r && !m { m = $2 } END { print m }'
}
host=$(. /etc/os-release && echo "$VERSION_CODENAME")
if [ -z "$(mirror_of "$host")" ]; then apt-get -o DPkg::Lock::Timeout=600 update -qq; fi
mirror=$(mirror_of "$host")
security=$(mirror_of "$host-security")
if [ -z "$mirror" ]; then
  echo "debian13.sh: no Debian mirror for $host in this machine's apt sources" >&2
  exit 1
fi

# One run at a time per cache: runs from two work trees share the root.
mkdir -p "$cache"
exec 9>"$cache/debian13.lock"
flock 9
# A root half made, and what a run put into the root, go when the run ends,
# however it ends.
new= scratch=
cleanup() {
  if [ -n "$new" ]; then rm -rf --one-file-system "$new" "$new.log"; fi
  if [ -n "$scratch" ]; then rm -rf --one-file-system "$scratch"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

make_root() {
  local dir=$1
  new=$1.new
  rm -rf --one-file-system "$new"
  echo "making the Debian 13 root $dir (once; a few minutes)" >&2
  debootstrap --variant=minbase "$release" "$new" "$mirror" >"$new.log" 2>&1 ||
    { tail -20 "$new.log" >&2; return 1; }
  {
    echo "deb $mirror $release main"
    echo "deb $mirror $release-updates main"
    if [ -n "$security" ]; then echo "deb $security $release-security main"; fi
  } >"$new/etc/apt/sources.list"
  # deps.sh itself installs the packages, as it does on a fresh Debian 13; the
  # session bus wants a machine id, which a system made by debootstrap lacks.
  in_root "$new" "cd /zorvel/src
    for qt in 5 6; do ZORVEL_QT=\$qt bash scripts/deps.sh ${groups[*]}; done
    apt-get clean
    dbus-uuidgen --ensure=/etc/machine-id" >>"$new.log" 2>&1 ||
    { tail -40 "$new.log" >&2; return 1; }
  rm -f "$new.log"
  mv "$new" "$dir"
  new=
}

# The key: the release, the packages and how the root is made. Another key makes
# another root, and the old one goes.
packages=$( (for qt in 5 6; do ZORVEL_DEBIAN=$release ZORVEL_QT=$qt bash "$src/scripts/deps.sh" --list "${groups[@]}"; done) | sort -u)
key=$(printf '%s\n' "$release" "$packages" "$(declare -f make_root in_root)" | sha1sum | cut -c1-12)
dir=$cache/debian13-$key
if [ ! -d "$dir" ]; then
  start=$SECONDS
  make_root "$dir"
  echo "made the Debian 13 root in $((SECONDS - start)) s" >&2
fi
for old in "$cache"/debian13-*; do
  if [ -d "$old" ] && [ "$old" != "$dir" ]; then rm -rf --one-file-system "$old"; fi
done
if [ -n "$root_only" ]; then exit 0; fi

# The package a Debian 12 user installs: this machine's build of it. Its output goes
# to our stderr as it is: tee /dev/stderr would open a log file there anew and cut it.
deb=$(bash "$src/scripts/package.sh" | tee >(cat >&2) | tail -1)
scratch=$dir/var/tmp/zorvel
rm -rf --one-file-system "$scratch" && mkdir -p "$scratch"
cp "$deb" "$scratch/"

ctest_args=
if [ $# -gt 0 ]; then ctest_args=$(printf ' %q' "$@"); fi
# The desktops' settings daemons of Debian 13 with each Qt (tst_desktopmotion);
# xfce4-screensaver, which only Debian 13 has, with the package.
in_root "$dir" "cd /zorvel/src
  for qt in 5 6; do
    ZORVEL_BUILD_DIR=/var/tmp/zorvel/qt\$qt bash scripts/test.sh --qt \$qt -- $ctest_args
    /var/tmp/zorvel/qt\$qt/tests/hosts/tst_desktopmotion
  done
  ZORVEL_BUILD_DIR=/var/tmp/zorvel/qt5 ZORVEL_SCREENSHOT=/var/tmp/zorvel/run.png bash scripts/run.sh /s
  cd /var/tmp/zorvel/qt5
  QT_QPA_PLATFORM=offscreen ZORVEL_HOSTS_PACKAGE=/var/tmp/zorvel/${deb##*/} \
    tests/hosts/tst_hosts hostStartsCyclesAndStopsZorvel:xscreensaver \
    hostStartsCyclesAndStopsZorvel:xfce4-screensaver pausedModeGoesOnAfterAStop:xfce4-screensaver"
