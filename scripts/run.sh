#!/usr/bin/env bash
# The main job: builds the native plug-in and prints where the build is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" >build/native.build.log 2>&1 || {
  tail -n 60 build/native.build.log; exit 1; }
echo "native build: $root/build/native"
