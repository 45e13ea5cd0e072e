#!/usr/bin/env bash
# The main job: builds the native plug-in and the headless host, then renders,
# with no display, the built-in scene (a lit, textured sphere on a transparent
# background) into build/sphere.png, or the scene file given as the argument
# (a file, a pipe or /dev/stdin) into the files it names, relative to build/
# (format: headless_host/README.md). With --timings the host prints the
# time of each stage of the setup and frames. PoCL keeps its kernels in
# $POCL_CACHE_DIR when set, else in build/pocl-cache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: scripts/run.sh [--timings] [scene file]"
  echo "  Builds the plug-in and the headless host, then renders the built-in scene"
  echo "  to build/sphere.png, or the scene file's frames to the files it names"
  echo "  (relative to build/). --timings prints where the time goes."
}

fail() {
  echo "run.sh: $*" >&2
  exit 2
}

options=()
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  usage
  exit 0
fi
if [ "${1:-}" = "--timings" ]; then
  options+=(--timings)
  shift
fi
case "${1:-}" in
  -*) usage >&2; fail "unknown option '$1'" ;;
esac
[ $# -le 1 ] || { usage >&2; fail "one scene file at most"; }

# The scene is checked before anything is built: a folder, an empty name or a
# file that is not there would otherwise surface only after the build.
scene=""
if [ $# -eq 1 ]; then
  [ -n "$1" ] || fail "the scene file's name is empty"
  [ ! -d "$1" ] || fail "$1 is a folder, not a scene file"
  [ -e "$1" ] || fail "no scene file $1"
  [ -r "$1" ] || fail "cannot read $1"
  # A pipe (<(...)) or /dev/stdin is read where it is: resolving its link
  # would name a pipe that is no path.
  if [ -f "$1" ]; then
    scene=$(realpath -- "$1")
  else
    case "$1" in
      /*) scene="$1" ;;
      *) scene="$PWD/$1" ;;
    esac
  fi
fi

# A kernel cache the caller names is used, relative to where it was named.
if [ -n "${POCL_CACHE_DIR:-}" ]; then
  case "$POCL_CACHE_DIR" in
    /*) ;;
    *) POCL_CACHE_DIR="$PWD/$POCL_CACHE_DIR" ;;
  esac
else
  POCL_CACHE_DIR="$root/build/pocl-cache"
fi
export POCL_CACHE_DIR
cd "$root"
mkdir -p build

# One build at a time in a checkout: a second run waits rather than relinking
# what the first is linking or running. Renders share the lock, so a build
# never rewrites the plug-in under a running host.
exec 9>build/.run.lock
flock 9
# The build reads nothing: a scene on the standard input is the host's.
"$root/scripts/install-deps.sh" native </dev/null
cmake --preset native </dev/null >build/native.build.log 2>&1 &&
  cmake --build --preset native -j "$(nproc)" --target QVPelorin qv_headless_host_cli \
    </dev/null >>build/native.build.log 2>&1 || { tail -n 60 build/native.build.log; exit 1; }
flock -s 9

# Frame-sized buffers in huge pages where the kernel gives them on request:
# first touches of fresh memory are a fair part of a one-frame run's time.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1"

# PoCL needs a kernel cache it can write; the host checks it and names it.
mkdir -p "$POCL_CACHE_DIR" || fail "cannot make PoCL's kernel cache $POCL_CACHE_DIR"
host="$root/build/native/headless_host/headless_host"
plugin="$root/build/native/src/ae_plugin/QVPelorin.so"
# The host takes this script's place, so that a signal to it (a kill of its
# process, a timeout's) ends the render rather than leaving it running. It
# holds the shared lock on fd 9 until it ends; its log keeper does not.
if [ -n "$scene" ]; then
  cd "$root/build"
  exec "$host" "$plugin" "${options[@]}" --scene "$scene"
else
  exec "$host" "$plugin" "${options[@]}" --default-scene "$root/build/sphere.png"
fi
