#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Torvane needs.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build ccache pkg-config
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the disassembler that cross-checks the x86 encoder's output
  binutils
  # compression of archives and streams
  zlib1g-dev
  # window, input, sound (platform/window, platform/input, platform/sound)
  libsdl2-dev
  # interface fonts (platform/fonts): rasteriser, font lookup and the faces themselves
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  # OpenGL headers and Mesa's drivers, the software rasteriser for headless runs through EGL
  # (platform/gl)
  libgl-dev libegl1 libgl1-mesa-dri libegl-mesa0
  # JPEG pictures in textures (platform/jpeg); PNG sources of the sample textures (tools/)
  libjpeg62-turbo-dev libpng-dev
  # resource scripts compiled at build time (platform/resources)
  binutils-mingw-w64-i686
  # the emulated processor for compiled scripts, and the 32-bit compiler for the module builder
  libunicorn-dev gcc-multilib
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root: sudo $0   (or: sudo apt-get install ${missing[*]})" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
