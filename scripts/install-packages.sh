#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run command need, and enables source
# packages (the dependency recipe downloads Debian source packages). Safe to run again: it does
# nothing when everything is present.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
  cmake ninja-build make nasm dpkg-dev xz-utils patch
  wine64 xvfb xauth imagemagick x11-utils fonts-wine fonts-liberation
  rawtran-doc libraw-bin googletest libbenchmark-dev libgtest-dev g++ python3 zlib1g-dev clang
  libzstd-dev libpng-dev unzip bc
  # The host build of LibRaw (scripts/build-deps.sh) and the key of the Debian release it comes from.
  libjpeg62-turbo-dev debian-archive-keyring
  # Independent readers that the format plug-ins' tests judge written files with.
  python3-pil libimage-exiftool-perl webp libtiff-tools libjpeg-turbo-progs
  # The installer of the release package (makensis with its 64-bit and 32-bit Unicode stubs).
  nsis
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sources=/etc/apt/sources.list.d/debian.sources
need_src=0
if [ -f "$sources" ] && grep -q '^Types: deb$' "$sources"; then
  sed -i 's/^Types: deb$/Types: deb deb-src/' "$sources"
  need_src=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $need_src -eq 0 ]; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
