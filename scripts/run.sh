#!/usr/bin/env bash
# The main job: builds the native plug-in and the headless host, then renders,
# with no display, the built-in scene (a lit, textured sphere before a sky) into
# build/sphere.png, or the scene file given as the argument into the files it
# names, relative to build/ (format: tools/headless_host/README.md). With
# --timings the host prints the time of each stage of the setup and frames.
#   scripts/run.sh [--timings] [scene file]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
options=()
if [ "${1:-}" = "--timings" ]; then
  options+=(--timings)
  shift
fi
scene=""
if [ $# -gt 0 ]; then
  scene=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fi
cd "$root"
"$root/scripts/install-deps.sh" native
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target QVPelorin qv_headless_host_cli \
  >build/native.build.log 2>&1 || { tail -n 60 build/native.build.log; exit 1; }

# Frame-sized buffers in huge pages where the kernel gives them on request:
# first touches of fresh memory are a fair part of a one-frame run's time.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1"

# PoCL needs a kernel cache it can write.
export POCL_CACHE_DIR="$root/build/pocl-cache"
mkdir -p "$POCL_CACHE_DIR"
host="$root/build/native/tools/headless_host/headless_host"
plugin="$root/build/native/src/ae_plugin/QVPelorin.so"
if [ -n "$scene" ]; then
  cd "$root/build"
  "$host" "$plugin" "${options[@]}" --scene "$scene"
else
  "$host" "$plugin" "${options[@]}" --default-scene "$root/build/sphere.png"
fi
