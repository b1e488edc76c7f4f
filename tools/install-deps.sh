#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Torvane needs.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail
source "$(dirname "$0")/apt_wait.sh"

packages=(
  # toolchain and build; Clang is the second compiler (tools/test.sh clang) and clang-format
  # keeps the layout of the code (.clang-format)
  build-essential cmake ninja-build ccache pkg-config clang clang-format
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
  # sealing the user's stored secrets (platform/system/data_protection)
  libssl-dev
  # the multiplayer session's peer transport over UDP (platform/net)
  libenet-dev
  # the voice chat's codec (platform/net)
  libopus-dev
  # the setup program's dialogs (platform/dialogs)
  libgtk-3-dev
  # resource scripts compiled at build time (platform/resources)
  binutils-mingw-w64-i686
  # the 32-bit compiler for the module builder
  gcc-multilib
  # the decoder and encoder that translate script code for the host processor (platform/x86)
  libzydis-dev
  # the MPEG-1 Layer II encoder of the sample music (build time only)
  twolame
  # the program test that plays through a real X server: the server, the tool that clicks and
  # types through it, a window manager for the run with one, and the window dump (xwd) that reads
  # back what the window shows
  xvfb xdotool openbox x11-apps
)

# The emulated processor for compiled scripts needs Unicorn 2.1 or newer (2.0 sends every guest
# store down a slow path and has no page-fill hook). Debian 12 has 2.0.1, so these two packages
# come from the unstable suite (their only dependency is libc6 >= 2.34, which Debian 12 has); the
# preferences give that suite priority 1, so that nothing else is ever taken from it.
unicorn_packages=(libunicorn2t64 libunicorn-dev)
unicorn_minimum=2.1.4
unstable_list=/etc/apt/sources.list.d/torvane-unstable.sources
unstable_list_text='Types: deb
URIs: http://deb.debian.org/debian
Suites: unstable
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
'
unstable_prefs=/etc/apt/preferences.d/torvane-unstable
unstable_prefs_text='Package: *
Pin: release a=unstable
Pin-Priority: 1

Package: libunicorn2t64 libunicorn-dev
Pin: release a=unstable
Pin-Priority: 990
'

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

unicorn_ok=1
for p in "${unicorn_packages[@]}"; do
  if ! installed "$p" ||
     ! dpkg --compare-versions "$(dpkg-query -W -f='${Version}' "$p")" ge "$unicorn_minimum"; then
    unicorn_ok=0
  fi
done
apt_ok=1
if [ ! -f "$unstable_list" ] || [ "$(cat "$unstable_list")" != "${unstable_list_text%$'\n'}" ] ||
   [ ! -f "$unstable_prefs" ] || [ "$(cat "$unstable_prefs")" != "${unstable_prefs_text%$'\n'}" ]; then
  apt_ok=0
fi

if [ ${#missing[@]} -eq 0 ] && [ $unicorn_ok -eq 1 ] && [ $apt_ok -eq 1 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  [ ${#missing[@]} -eq 0 ] || echo "Missing packages: ${missing[*]}" >&2
  [ $unicorn_ok -eq 1 ] || echo "Missing: ${unicorn_packages[*]} $unicorn_minimum or newer from Debian unstable" >&2
  echo "Run as root: sudo $0" >&2
  exit 1
fi

if [ $apt_ok -eq 0 ]; then
  printf '%s' "$unstable_list_text" > "$unstable_list"
  printf '%s' "$unstable_prefs_text" > "$unstable_prefs"
fi
[ $unicorn_ok -eq 1 ] || missing+=("${unicorn_packages[@]}")
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
