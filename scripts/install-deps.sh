#!/usr/bin/env bash
# Installs the Debian packages the builds and tests need. Idempotent and quiet:
# asks apt only for what is missing.
#   scripts/install-deps.sh          everything the test command needs
#   scripts/install-deps.sh native   only what the native build needs
set -euo pipefail

native=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libegl-mesa0 libgl1-mesa-dri libglew-dev zlib1g-dev
  pocl-opencl-icd ocl-icd-opencl-dev opencl-headers
  libpng-dev libopenexr-dev
  gobjc++ libgnustep-gui-dev gnustep-back0.29 gnustep-make
  libx11-dev libjpeg-dev imagemagick
)
# The other presets and the window tests: fuzzing, the cross toolchain and
# Wine, a private X display with input and clipboard, a PNG checker.
tests=(
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64 libz-mingw-w64-dev mingw-w64-tools binutils-mingw-w64-x86-64
  wine64 wine dpkg-dev
  xvfb fonts-wine xdotool xclip
  pngcheck
)

packages=("${native[@]}")
case "${1:-all}" in
  native) ;;
  all) packages+=("${tests[@]}") ;;
  *) echo "usage: $0 [native]" >&2; exit 2 ;;
esac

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
