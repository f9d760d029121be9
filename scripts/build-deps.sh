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

# One row per library: the name used below | the folder its source unpacks to | the upstream tarball and its
# sha256 | Debian's patch set and its sha256 | the apt-get source argument | the Debian suite when it is not
# the machine's own. To move a library up, change its row (and the source folder's version).
libs=(
  "libraw|LibRaw-0.21.4|libraw_0.21.4.orig.tar.gz|8baeb5253c746441fadad62e9c5c43ff4e414e41b0c45d6dcabccb542b2dff4b|libraw_0.21.4-2+deb13u1.debian.tar.xz|3ed25dc1ae9cd3e244c53d185dd2eaa547cbc6c25cb926b6be97c546847463fc|libraw=0.21.4-2+deb13u1|trixie"
  "jpeg|libjpeg-turbo-2.1.5|libjpeg-turbo_2.1.5.orig.tar.gz|254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c|libjpeg-turbo_2.1.5-2.debian.tar.xz|cdb2433c2f7101345c1ffa14efb943787c675b86354691a32490845fe4bc9237|libjpeg-turbo=1:2.1.5-2|"
  "zlib|zlib-1.2.13.dfsg|zlib_1.2.13.dfsg.orig.tar.bz2|71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1|zlib_1.2.13.dfsg-1.debian.tar.xz|f66cf3d4f2d7defcd4d1fd1fb0a11ee39f1e01b42ec7d059c9dc5c1695133c44|zlib=1:1.2.13.dfsg-1|"
  "png|libpng-1.6.39|libpng1.6_1.6.39.orig.tar.gz|a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441|libpng1.6_1.6.39-2+deb12u5.debian.tar.xz|ab14906eda9fddf14cbb1e589b9ba7439c22e233dc3c5e3cf9356c9625565a82|libpng1.6=1.6.39-2+deb12u5|"
  "tiff|libtiff-v4.5.0|tiff_4.5.0.orig.tar.bz2|638f43d7dea33948d5dee7f39572fc0194d9cc3c74195de9dd26a4388a1f880a|tiff_4.5.0-6+deb12u4.debian.tar.xz|4ee50a8cdf74a184d94e65a04f3c9de466cb0b74ef5393fb5ca65666fccb864b|tiff=4.5.0-6+deb12u4|"
  "webp|libwebp-1.2.4|libwebp_1.2.4.orig.tar.gz|7bf5a8a28cc69bcfa8cb214f2c3095703c6b73ac5fba4d5480c205331d9494df|libwebp_1.2.4-0.2+deb12u1.debian.tar.xz|69cdba4dfe2e1b34d55fa80c1b29c31cacd40dd183812d6bcca7e508a2f7afcd|libwebp=1.2.4-0.2+deb12u1|"
)
# The newer security revisions apt lists (libpng1.6 1.6.39-2+deb12u6, tiff 4.5.0-6+deb12u5) have no
# source files in the archive that this machine reaches; the pins above are the newest whose sources
# download. Move them up when those appear.

# The source folder of the library named $1 (after unpack), under the work folder $2.
src_of() {  # name, work folder
  local row name folder
  for row in "${libs[@]}"; do
    IFS='|' read -r name folder _ <<<"$row"
    if [ "$name" = "$1" ]; then echo "$2/$folder"; return 0; fi
  done
  log "no library named $1"; exit 1
}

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

fetch() {  # file, sha256, apt-get source argument, suite
  local name=$1 sum=$2 arg=$3 suite=$4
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
}

fetch_all() {
  local row name folder orig orig_sum deb deb_sum arg suite
  mkdir -p "$downloads"
  cd "$downloads"
  for row in "${libs[@]}"; do
    IFS='|' read -r name folder orig orig_sum deb deb_sum arg suite <<<"$row"
    fetch "$orig" "$orig_sum" "$arg" "$suite"
    fetch "$deb" "$deb_sum" "$arg" "$suite"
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

# Each library's upstream source with Debian's patches applied, in <work>/<its source folder>.
unpack() {  # work folder
  local w=$1 row name folder orig deb
  rm -rf "$w" && mkdir -p "$w"
  cd "$w"
  for row in "${libs[@]}"; do
    IFS='|' read -r name folder orig _ deb _ <<<"$row"
    tar xf "$downloads/$orig"
    [ -d "$folder" ] || { log "$orig did not unpack to $folder"; exit 1; }
    mkdir "deb-$name" && tar xJf "$downloads/$deb" -C "deb-$name"
    apply_series "deb-$name/debian" "$folder"
  done
  # LibRaw enables OpenMP on Windows only for MSVC and ICC; mingw's libgomp works as well.
  local types; types=$(src_of libraw "$w")/libraw/libraw_types.h
  awk '{ if ($0 ~ /^#else/ && !done && seen) { print "#elif defined(__MINGW32__)"; print "#define LIBRAW_USE_OPENMP"; done=1 }
         if ($0 ~ /__INTEL_COMPILER >= 910/) seen=1; print }' "$types" >types.h
  grep -q '__MINGW32__' types.h || { log "could not patch libraw_types.h"; exit 1; }
  mv types.h "$types"
}

check_pe() {  # library, expected objdump format
  local bad
  bad=$(objdump -f "$1" 2>/dev/null | grep 'file format' | grep -v "$2" | head -1 || true)
  if [ -n "$bad" ]; then log "$1 holds a non-Windows object: $bad"; exit 1; fi
}

# Configures, builds and installs one CMake project for a Windows target into its prefix.
cmake_lib() {  # arch, source folder, build folder, cmake options...
  local arch=$1 src=$2 build=$3
  shift 3
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw.cmake" -DTESSARO_ARCH="$arch" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix_root/$arch" "$@" >/dev/null
  cmake --build "$build" -j "$jobs" >/dev/null
  cmake --install "$build" >/dev/null
}

# LibRaw as a static library with OpenMP and libjpeg, and its sample program dcraw_emu built from it: the
# reference that tests and benchmarks compare Negora's development with. Its own build files cannot
# cross-compile, so its sources are compiled here, two objects at a time.
build_libraw() {  # label, C++ compiler, archiver, nm, source folder, object folder, prefix, dcraw_emu name, defines and link flags
  local label=$1 cxx=$2 ar=$3 nm=$4 lr=$5 objs=$6 out=$7 emu=$8
  shift 8
  local defines=() links=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do defines+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  links=("$@")
  log "$label: LibRaw (OpenMP, libjpeg)"
  mkdir -p "$objs" "$out/include/libraw" "$out/lib" "$out/bin"
  (cd "$lr" && find src -name '*.cpp' ! -name 'libraw_cxx.cpp' ! -name '*_ph.cpp' | sort) >"$objs/list"
  [ "$(wc -l <"$objs/list")" -eq 75 ] || { log "expected 75 LibRaw sources, found $(wc -l <"$objs/list")"; exit 1; }
  # Each source's path, with "/" made "_", names its object.
  (cd "$lr" && LR_CXX=$cxx LR_INC=$out/include LR_OBJ=$objs xargs -P "$jobs" -n 1 sh -c \
     'exec "$LR_CXX" -O2 -fopenmp -DUSE_JPEG '"${defines[*]}"' -w -I. -I"$LR_INC" -c "$1" -o "$LR_OBJ/$(echo "$1" | tr / _).o"' sh \
     <"$objs/list")
  rm -f "$out/lib/libraw.a"
  $ar rcs "$out/lib/libraw.a" "$objs"/*.o
  cp "$lr"/libraw/*.h "$out/include/libraw/"
  $cxx -O2 -fopenmp -DUSE_JPEG "${defines[@]}" -w -I"$out/include" "$lr/samples/dcraw_emu.cpp" \
    -o "$out/bin/$emu" "${links[@]}"
  # LibRaw's parallel loops call into libgomp; none means OpenMP was left off.
  if [ "$($nm "$out/lib/libraw.a" 2>/dev/null | grep -c GOMP_)" -eq 0 ]; then
    log "$label: LibRaw was built without OpenMP"; exit 1
  fi
}

build_arch() {  # arch, work folder
  local arch=$1 w=$2 triple=$1-w64-mingw32 out=$prefix_root/$1
  local cc=$triple-gcc-posix cxx=$triple-g++-posix ar=$triple-ar
  local pe; pe=$([ "$arch" = x86_64 ] && echo pe-x86-64 || echo pe-i386)
  mkdir -p "$out/include" "$out/lib"

  log "$arch: libjpeg-turbo"
  cmake_lib "$arch" "$(src_of jpeg "$w")" "$w/build-jpeg-$arch" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
  # Installs to lib/ on some targets and lib64/ on none here, but be sure.
  [ -f "$out/lib/libjpeg.a" ] || { log "libjpeg.a not installed"; exit 1; }

  # zlib's own configure script (its CMake build names the library differently); minizip's reader only.
  log "$arch: zlib and minizip"
  local z; z=$(src_of zlib "$w")
  mkdir -p "$w/build-zlib-$arch"
  (cd "$w/build-zlib-$arch" && CHOST=$triple CC=$cc AR=$ar RANLIB=$triple-ranlib \
     "$z/configure" --static --prefix="$out" >/dev/null && make -j "$jobs" libz.a >/dev/null && make install >/dev/null)
  local mz=$z/contrib/minizip
  mkdir -p "$w/build-minizip-$arch" "$out/include/minizip"
  for f in unzip ioapi; do
    $cc -O2 -Wno-implicit-function-declaration -I"$out/include" -c "$mz/$f.c" -o "$w/build-minizip-$arch/$f.o"
  done
  rm -f "$out/lib/libminizip.a"
  $ar rcs "$out/lib/libminizip.a" "$w/build-minizip-$arch"/*.o
  cp "$mz/unzip.h" "$mz/ioapi.h" "$out/include/minizip/"

  build_libraw "$arch" "$cxx" "$ar" "$triple-nm" "$(src_of libraw "$w")" "$w/build-libraw-$arch" "$out" \
    dcraw_emu.exe -DLIBRAW_NODLL -- -static -L"$out/lib" -lraw -ljpeg -lws2_32

  log "$arch: GoogleTest"
  cmake_lib "$arch" /usr/src/googletest "$w/build-gtest-$arch" \
    -DBUILD_GMOCK=OFF -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=ON

  # The format libraries link our zlib: its paths are given outright, so no other zlib can be found.
  local zlib_args=(-DZLIB_INCLUDE_DIR="$out/include" -DZLIB_LIBRARY="$out/lib/libz.a")

  log "$arch: libpng"
  cmake_lib "$arch" "$(src_of png "$w")" "$w/build-png-$arch" "${zlib_args[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF -DSKIP_INSTALL_EXECUTABLES=ON \
    -DSKIP_INSTALL_PROGRAMS=ON
  # Its configure scripts are for Unix builds that link it; nothing here runs them.
  rm -f "$out/bin/libpng-config" "$out/bin/libpng16-config"

  # Deflate is the one compression the TIFF plug-in writes and the common one in files it reads;
  # the codecs built into libtiff itself (LZW, PackBits, CCITT ...) stay. PixarLog is off as well:
  # no file we handle uses it, and its decoder has overflow fixes newer than the pinned revision.
  log "$arch: libtiff (deflate)"
  cmake_lib "$arch" "$(src_of tiff "$w")" "$w/build-tiff-$arch" "${zlib_args[@]}" \
    -DBUILD_SHARED_LIBS=OFF -Dzlib=ON -Dpixarlog=OFF -Dlibdeflate=OFF -Djpeg=OFF -Dold-jpeg=OFF -Djpeg12=OFF \
    -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Djbig=OFF -Dlerc=OFF -Dcxx=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-opengl=OFF

  # libwebp threads through Win32 on Windows; its SSE2 and SSE4.1 code is picked at run time.
  log "$arch: libwebp (encoder, decoder, mux)"
  cmake_lib "$arch" "$(src_of webp "$w")" "$w/build-webp-$arch" \
    -DBUILD_SHARED_LIBS=OFF -DWEBP_ENABLE_SIMD=ON -DWEBP_BUILD_LIBWEBPMUX=ON -DWEBP_BUILD_ANIM_UTILS=OFF \
    -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
    -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF

  for lib in libjpeg libz libminizip libraw libgtest libpng16 libtiff libwebp libwebpmux; do
    [ -f "$out/lib/$lib.a" ] || { log "$arch: $lib.a not installed"; exit 1; }
  done
  for lib in "$out"/lib/*.a; do check_pe "$lib" "$pe"; done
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
  build_libraw native g++ ar nm "$(src_of libraw "$w")" "$w/build-libraw-native" "$out" \
    dcraw_emu -- -L"$out/lib" -lraw -ljpeg -lm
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
