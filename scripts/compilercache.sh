# Sourced by build.sh and windows.sh: the compiler cache that ZORVEL_CCACHE names
# (scripts/test.sh sets it; doc/testing.md says why it is safe). Sets
# compiler_cache, the CMake arguments that put ccache in front of the compilers,
# or take it away again, since CMake keeps a launcher once it is given.
compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
if [ -n "${ZORVEL_CCACHE:-}" ] && command -v ccache >/dev/null; then
  # One part for each Debian release: their compilers never share an object, and
  # each release's ccache keeps its own files.
  export CCACHE_DIR=$ZORVEL_CCACHE/$(. /etc/os-release && echo "${VERSION_CODENAME:-other}")
  # Paths below the work tree are hashed relative to it, and the build folder is
  # left out of the hash, so that a fresh clone elsewhere finds what another clone
  # compiled: the code is the same, only the debug information names the other
  # folder. The compiler, its flags, and every header (Qt's among them) are hashed.
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-6G}
  mkdir -p "$CCACHE_DIR"
  # The settings go into the launcher itself, so that a later `cmake --build` by hand
  # uses the same cache instead of one in the home folder.
  launcher="env;CCACHE_DIR=$CCACHE_DIR;CCACHE_BASEDIR=$root;CCACHE_NOHASHDIR=1"
  launcher+=";CCACHE_MAXSIZE=$CCACHE_MAXSIZE;ccache"
  compiler_cache=(-DCMAKE_C_COMPILER_LAUNCHER="$launcher" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher")
fi
