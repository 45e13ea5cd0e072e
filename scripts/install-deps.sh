#!/usr/bin/env bash
# Installs every Debian package the builds and tests need. Idempotent and quiet:
# asks apt only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  libegl-dev libegl-mesa0 libgl1-mesa-dri libglew-dev zlib1g-dev
  pocl-opencl-icd ocl-icd-opencl-dev opencl-headers
  libpng-dev libopenexr-dev
  gobjc++ libgnustep-gui-dev gnustep-back0.29 gnustep-make xvfb fonts-wine xdotool
  libx11-dev libjpeg-dev
  g++-mingw-w64-x86-64 libz-mingw-w64-dev mingw-w64-tools binutils-mingw-w64-x86-64
  wine64 wine dpkg-dev imagemagick xclip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
