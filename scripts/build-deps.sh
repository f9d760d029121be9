#!/usr/bin/env bash
# Builds the third-party libraries (LibRaw with OpenMP and libjpeg, libjpeg-turbo, zlib with minizip,
# libpng, libtiff, libwebp with its mux library, GoogleTest) as static libraries for both Windows
# targets, from Debian's source packages at pinned versions with their sha256 checked and Debian's
# patches applied; and the same LibRaw for the host (library and its dcraw_emu), for the tests and
# benchmarks that compare with a native decoder.
#
# LibRaw comes from a newer Debian release than the machine's ("trixie"): its source package is fetched
# with apt's own tools through a private list and cache folder under the cache, so the machine's apt
# configuration is not touched.
#
# The result goes to a cache folder outside the checkout, keyed by a hash of this recipe, so that later
# runs and fresh clones on the same machine reuse it:   <cache>/<hash>/{x86_64,i686,native}/{include,lib}
# Prints that <cache>/<hash> folder on its last line. A run with everything in place takes a second.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${TESSARO_DEPS_CACHE:-$HOME/.cache/tessaro-deps}
recipe_hash=$(cat "$top/scripts/build-deps.sh" "$top/cmake/toolchain-mingw.cmake" \
              | sha256sum | cut -c1-16)
prefix_root=$cache_root/$recipe_hash
downloads=$cache_root/downloads
archs=(x86_64 i686)

if [ -f "$prefix_root/complete" ]; then
  echo "$prefix_root"
  exit 0
fi

# One build at a time per machine: a second caller waits for the first and then finds the result.
mkdir -p "$cache_root"
exec 9>"$cache_root/.lock"
flock 9
if [ -f "$prefix_root/complete" ]; then
  echo "$prefix_root"
  exit 0
fi

jobs=$(nproc)

# name | sha256 | apt-get source argument | Debian suite when not the machine's own
libraw_version=0.21.4
libraw_revision=0.21.4-2+deb13u1
sources=(
  "libraw_0.21.4.orig.tar.gz|8baeb5253c746441fadad62e9c5c43ff4e414e41b0c45d6dcabccb542b2dff4b|libraw=$libraw_revision|trixie"
  "libraw_$libraw_revision.debian.tar.xz|3ed25dc1ae9cd3e244c53d185dd2eaa547cbc6c25cb926b6be97c546847463fc|libraw=$libraw_revision|trixie"
  "libjpeg-turbo_2.1.5.orig.tar.gz|254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c|libjpeg-turbo=1:2.1.5-2"
  "libjpeg-turbo_2.1.5-2.debian.tar.xz|cdb2433c2f7101345c1ffa14efb943787c675b86354691a32490845fe4bc9237|libjpeg-turbo=1:2.1.5-2"
  "zlib_1.2.13.dfsg.orig.tar.bz2|71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1|zlib=1:1.2.13.dfsg-1"
  "zlib_1.2.13.dfsg-1.debian.tar.xz|f66cf3d4f2d7defcd4d1fd1fb0a11ee39f1e01b42ec7d059c9dc5c1695133c44|zlib=1:1.2.13.dfsg-1"
  "libpng1.6_1.6.39.orig.tar.gz|a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441|libpng1.6=1.6.39-2+deb12u5"
  "libpng1.6_1.6.39-2+deb12u5.debian.tar.xz|ab14906eda9fddf14cbb1e589b9ba7439c22e233dc3c5e3cf9356c9625565a82|libpng1.6=1.6.39-2+deb12u5"
  "tiff_4.5.0.orig.tar.bz2|638f43d7dea33948d5dee7f39572fc0194d9cc3c74195de9dd26a4388a1f880a|tiff=4.5.0-6+deb12u4"
  "tiff_4.5.0-6+deb12u4.debian.tar.xz|4ee50a8cdf74a184d94e65a04f3c9de466cb0b74ef5393fb5ca65666fccb864b|tiff=4.5.0-6+deb12u4"
  "libwebp_1.2.4.orig.tar.gz|7bf5a8a28cc69bcfa8cb214f2c3095703c6b73ac5fba4d5480c205331d9494df|libwebp=1.2.4-0.2+deb12u1"
  "libwebp_1.2.4-0.2+deb12u1.debian.tar.xz|69cdba4dfe2e1b34d55fa80c1b29c31cacd40dd183812d6bcca7e508a2f7afcd|libwebp=1.2.4-0.2+deb12u1"
)
# The newer security revisions apt lists (libpng1.6 1.6.39-2+deb12u6, tiff 4.5.0-6+deb12u5) have no
# source files in the archive that this machine reaches; the pins above are the newest whose sources
# download. Move them up when those appear.

log() { echo "[deps] $*" >&2; }

# apt options for a private view of another suite's source packages: its own sources file, package
# lists and cache under the cache folder, none of the machine's sources or preferences.
suite_apt=()
private_suite() {  # suite
  local d=$cache_root/apt-$1
  mkdir -p "$d/lists/partial" "$d/cache/archives/partial" "$d/sources.list.d" "$d/preferences.d"
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: $1" "Components: main" \
    "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" >"$d/sources.list.d/$1.sources"
  suite_apt=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$d/sources.list.d"
             -o Dir::State::Lists="$d/lists" -o Dir::Cache="$d/cache" -o Dir::Etc::Preferences=/dev/null
             -o Dir::Etc::PreferencesParts="$d/preferences.d")
  if ! ls "$d/lists/"*_Sources* >/dev/null 2>&1; then
    log "reading the source package list of $1"
    apt-get "${suite_apt[@]}" update >/dev/null 2>&1 || { log "could not read the package list of $1"; exit 1; }
  fi
}

fetch_all() {
  mkdir -p "$downloads"
  cd "$downloads"
  for row in "${sources[@]}"; do
    IFS='|' read -r name sum arg suite <<<"$row"
    if [ ! -f "$name" ] || ! echo "$sum  $name" | sha256sum -c --quiet >/dev/null 2>&1; then
      log "downloading $arg${suite:+ ($suite)}"
      # The security archive serves the patch set of a version whose .dsc and orig it does not keep,
      # and a point release may lack the .dsc, so a partly failed download is judged by the checksum
      # of the one file we need.
      if [ -n "$suite" ]; then
        private_suite "$suite"
        apt-get "${suite_apt[@]}" source --download-only "$arg" >/dev/null 2>&1 || true
      else
        apt-get source --download-only "$arg" >/dev/null 2>&1 || true
      fi
    fi
    if ! echo "$sum  $name" | sha256sum -c --quiet >/dev/null 2>&1; then
      log "missing or wrong checksum: $name (is deb-src enabled? run scripts/install-packages.sh)"
      exit 1
    fi
  done
}

apply_series() {  # debian folder, source folder
  local deb=$1 src=$2
  [ -f "$deb/patches/series" ] || return 0
  while read -r p; do
    case "$p" in ''|'#'*) continue ;; esac
    patch -d "$src" -p1 -s --forward <"$deb/patches/${p%% *}"
  done <"$deb/patches/series"
}

unpack() {  # work folder
  local w=$1
  rm -rf "$w" && mkdir -p "$w"
  cd "$w"
  tar xzf "$downloads/libraw_$libraw_version.orig.tar.gz"
  mkdir deb-libraw && tar xJf "$downloads/libraw_$libraw_revision.debian.tar.xz" -C deb-libraw
  apply_series deb-libraw/debian "LibRaw-$libraw_version"
  # LibRaw enables OpenMP on Windows only for MSVC and ICC; mingw's libgomp works as well.
  awk '{ if ($0 ~ /^#else/ && !done && seen) { print "#elif defined(__MINGW32__)"; print "#define LIBRAW_USE_OPENMP"; done=1 }
         if ($0 ~ /__INTEL_COMPILER >= 910/) seen=1; print }' "LibRaw-$libraw_version/libraw/libraw_types.h" >types.h
  grep -q '__MINGW32__' types.h || { log "could not patch libraw_types.h"; exit 1; }
  mv types.h "LibRaw-$libraw_version/libraw/libraw_types.h"

  tar xzf "$downloads/libjpeg-turbo_2.1.5.orig.tar.gz"
  mkdir deb-jpeg && tar xJf "$downloads/libjpeg-turbo_2.1.5-2.debian.tar.xz" -C deb-jpeg
  apply_series deb-jpeg/debian libjpeg-turbo-2.1.5

  tar xjf "$downloads/zlib_1.2.13.dfsg.orig.tar.bz2"
  mkdir deb-zlib && tar xJf "$downloads/zlib_1.2.13.dfsg-1.debian.tar.xz" -C deb-zlib
  apply_series deb-zlib/debian zlib-1.2.13.dfsg

  tar xzf "$downloads/libpng1.6_1.6.39.orig.tar.gz"
  mkdir deb-png && tar xJf "$downloads/libpng1.6_1.6.39-2+deb12u5.debian.tar.xz" -C deb-png
  apply_series deb-png/debian libpng-1.6.39

  tar xjf "$downloads/tiff_4.5.0.orig.tar.bz2"
  mkdir deb-tiff && tar xJf "$downloads/tiff_4.5.0-6+deb12u4.debian.tar.xz" -C deb-tiff
  apply_series deb-tiff/debian libtiff-v4.5.0

  tar xzf "$downloads/libwebp_1.2.4.orig.tar.gz"
  mkdir deb-webp && tar xJf "$downloads/libwebp_1.2.4-0.2+deb12u1.debian.tar.xz" -C deb-webp
  apply_series deb-webp/debian libwebp-1.2.4
}

check_pe() {  # library, expected objdump format
  local bad
  bad=$(objdump -f "$1" 2>/dev/null | grep 'file format' | grep -v "$2" | head -1 || true)
  if [ -n "$bad" ]; then log "$1 holds a non-Windows object: $bad"; exit 1; fi
}

build_arch() {  # arch, work folder
  local arch=$1 w=$2 triple=$1-w64-mingw32 out=$prefix_root/$1
  local cc=$triple-gcc-posix cxx=$triple-g++-posix ar=$triple-ar
  local pe; pe=$([ "$arch" = x86_64 ] && echo pe-x86-64 || echo pe-i386)
  mkdir -p "$out/include" "$out/lib"

  log "$arch: libjpeg-turbo"
  cmake -S "$w/libjpeg-turbo-2.1.5" -B "$w/build-jpeg-$arch" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw.cmake" -DTESSARO_ARCH=$arch -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF >/dev/null
  cmake --build "$w/build-jpeg-$arch" -j "$jobs" >/dev/null
  cmake --install "$w/build-jpeg-$arch" >/dev/null
  # Installs to lib/ on some targets and lib64/ on none here, but be sure.
  [ -f "$out/lib/libjpeg.a" ] || { log "libjpeg.a not installed"; exit 1; }

  log "$arch: zlib and minizip"
  mkdir -p "$w/build-zlib-$arch"
  (cd "$w/build-zlib-$arch" && CHOST=$triple CC=$cc AR=$ar RANLIB=$triple-ranlib \
     "$w/zlib-1.2.13.dfsg/configure" --static --prefix="$out" >/dev/null && make -j "$jobs" libz.a >/dev/null && make install >/dev/null)
  local mz=$w/zlib-1.2.13.dfsg/contrib/minizip
  mkdir -p "$w/build-minizip-$arch" "$out/include/minizip"
  for f in unzip ioapi; do
    $cc -O2 -Wno-implicit-function-declaration -I"$out/include" -c "$mz/$f.c" -o "$w/build-minizip-$arch/$f.o"
  done
  rm -f "$out/lib/libminizip.a"
  $ar rcs "$out/lib/libminizip.a" "$w/build-minizip-$arch"/*.o
  cp "$mz/unzip.h" "$mz/ioapi.h" "$out/include/minizip/"

  log "$arch: LibRaw (OpenMP, libjpeg)"
  local lr=$w/LibRaw-$libraw_version objs=$w/build-libraw-$arch
  mkdir -p "$objs"
  (cd "$lr" && find src -name '*.cpp' ! -name 'libraw_cxx.cpp' ! -name '*_ph.cpp' | sort) >"$objs/list"
  [ "$(wc -l <"$objs/list")" -eq 75 ] || { log "expected 75 LibRaw sources, found $(wc -l <"$objs/list")"; exit 1; }
  # Two objects compile at once; each source's path, with "/" made "_", names its object.
  (cd "$lr" && LR_CXX=$cxx LR_INC=$out/include LR_OBJ=$objs xargs -P "$jobs" -n 1 sh -c \
     'exec "$LR_CXX" -O2 -fopenmp -DUSE_JPEG -DLIBRAW_NODLL -w -I. -I"$LR_INC" -c "$1" -o "$LR_OBJ/$(echo "$1" | tr / _).o"' sh \
     <"$objs/list")
  rm -f "$out/lib/libraw.a"
  $ar rcs "$out/lib/libraw.a" "$objs"/*.o
  mkdir -p "$out/include/libraw"
  cp "$lr"/libraw/*.h "$out/include/libraw/"
  # LibRaw's own command-line developer, built from the same library: the reference that tests and
  # benchmarks compare Negora's development with.
  mkdir -p "$out/bin"
  $cxx -O2 -fopenmp -DUSE_JPEG -DLIBRAW_NODLL -w -I"$out/include" "$lr/samples/dcraw_emu.cpp" \
    -o "$out/bin/dcraw_emu.exe" -static -L"$out/lib" -lraw -ljpeg -lws2_32

  log "$arch: GoogleTest"
  cmake -S /usr/src/googletest -B "$w/build-gtest-$arch" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw.cmake" -DTESSARO_ARCH=$arch -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_GMOCK=OFF -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=ON >/dev/null
  cmake --build "$w/build-gtest-$arch" -j "$jobs" >/dev/null
  cmake --install "$w/build-gtest-$arch" >/dev/null

  # The format libraries link our zlib: its paths are given outright, so no other zlib can be found.
  local zlib_args=(-DZLIB_INCLUDE_DIR="$out/include" -DZLIB_LIBRARY="$out/lib/libz.a")

  log "$arch: libpng"
  cmake -S "$w/libpng-1.6.39" -B "$w/build-png-$arch" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw.cmake" -DTESSARO_ARCH=$arch -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out" "${zlib_args[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF \
    -DPNG_TESTS=OFF -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON >/dev/null
  cmake --build "$w/build-png-$arch" -j "$jobs" >/dev/null
  cmake --install "$w/build-png-$arch" >/dev/null
  # Its configure scripts are for Unix builds that link it; nothing here runs them.
  rm -f "$out/bin/libpng-config" "$out/bin/libpng16-config"

  # Deflate is the one compression the TIFF plug-in writes and the common one in files it reads;
  # the codecs built into libtiff itself (LZW, PackBits, CCITT ...) stay. PixarLog is off as well:
  # no file we handle uses it, and its decoder has overflow fixes newer than the pinned revision.
  log "$arch: libtiff (deflate)"
  cmake -S "$w/libtiff-v4.5.0" -B "$w/build-tiff-$arch" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw.cmake" -DTESSARO_ARCH=$arch -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out" "${zlib_args[@]}" -DBUILD_SHARED_LIBS=OFF -Dzlib=ON -Dpixarlog=OFF \
    -Dlibdeflate=OFF -Djpeg=OFF -Dold-jpeg=OFF -Djpeg12=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Djbig=OFF -Dlerc=OFF \
    -Dcxx=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
    -Dtiff-opengl=OFF >/dev/null
  cmake --build "$w/build-tiff-$arch" -j "$jobs" >/dev/null
  cmake --install "$w/build-tiff-$arch" >/dev/null

  # libwebp threads through Win32 on Windows; its SSE2 and SSE4.1 code is picked at run time.
  log "$arch: libwebp (encoder, decoder, mux)"
  cmake -S "$w/libwebp-1.2.4" -B "$w/build-webp-$arch" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw.cmake" -DTESSARO_ARCH=$arch -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=OFF -DWEBP_ENABLE_SIMD=ON -DWEBP_BUILD_LIBWEBPMUX=ON \
    -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
    -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
    -DWEBP_BUILD_EXTRAS=OFF >/dev/null
  cmake --build "$w/build-webp-$arch" -j "$jobs" >/dev/null
  cmake --install "$w/build-webp-$arch" >/dev/null

  for lib in libjpeg libz libminizip libraw libgtest libpng16 libtiff libwebp libwebpmux; do
    [ -f "$out/lib/$lib.a" ] || { log "$arch: $lib.a not installed"; exit 1; }
  done
  for lib in "$out"/lib/*.a; do check_pe "$lib" "$pe"; done
  # LibRaw's parallel loops call into libgomp; none means OpenMP was left off.
  if [ "$($triple-nm "$out/lib/libraw.a" 2>/dev/null | grep -c GOMP_)" -eq 0 ]; then
    log "$arch: LibRaw was built without OpenMP"; exit 1
  fi
  # libpng and libtiff call zlib, or their configure step found none and left deflate out.
  for lib in libpng16 libtiff; do
    if [ "$($triple-nm "$out/lib/$lib.a" 2>/dev/null | grep -c ' U _\?inflate$')" -eq 0 ]; then
      log "$arch: $lib.a was built without zlib"; exit 1
    fi
  done
  if [ "$($triple-nm "$out/lib/libwebp.a" 2>/dev/null | grep -c 'SSE41')" -eq 0 ]; then
    log "$arch: libwebp was built without its SSE code"; exit 1
  fi
}

# The same LibRaw for the host, built the same way (OpenMP, Debian's libjpeg), with its dcraw_emu:
# the native decoder that tests and benchmarks compare Negora's development with. Debian 12's own
# libraw-bin is an older LibRaw.
build_native() {  # work folder
  local w=$1 out=$prefix_root/native
  local lr=$w/LibRaw-$libraw_version objs=$w/build-libraw-native
  log "native: LibRaw (OpenMP, libjpeg)"
  mkdir -p "$out/include/libraw" "$out/lib" "$out/bin" "$objs"
  (cd "$lr" && find src -name '*.cpp' ! -name 'libraw_cxx.cpp' ! -name '*_ph.cpp' | sort) >"$objs/list"
  (cd "$lr" && LR_OBJ=$objs xargs -P "$jobs" -n 1 sh -c \
     'exec g++ -O2 -fopenmp -DUSE_JPEG -w -I. -c "$1" -o "$LR_OBJ/$(echo "$1" | tr / _).o"' sh <"$objs/list")
  rm -f "$out/lib/libraw.a"
  ar rcs "$out/lib/libraw.a" "$objs"/*.o
  cp "$lr"/libraw/*.h "$out/include/libraw/"
  g++ -O2 -fopenmp -DUSE_JPEG -w -I"$out/include" "$lr/samples/dcraw_emu.cpp" -o "$out/bin/dcraw_emu" \
    -L"$out/lib" -lraw -ljpeg -lm
  if [ "$(nm "$out/lib/libraw.a" 2>/dev/null | grep -c GOMP_)" -eq 0 ]; then
    log "native: LibRaw was built without OpenMP"; exit 1
  fi
}

fetch_all
work=$cache_root/work-$recipe_hash
unpack "$work"
rm -rf "$prefix_root"
for arch in "${archs[@]}"; do build_arch "$arch" "$work"; done
build_native "$work"
rm -rf "$work"
touch "$prefix_root/complete"
log "built into $prefix_root"
echo "$prefix_root"
