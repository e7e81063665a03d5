#!/usr/bin/env bash
# Installs what the Windows cross build needs: Debian's mingw-w64 toolchain and Wine, then builds
# static Windows libraries of libzip, expat and GoogleTest from Debian's own sources into
# build/windows-deps/prefix (only what is missing; a second run does nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
deps="$root/build/windows-deps"
prefix="$deps/prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
export DEBIAN_FRONTEND=noninteractive

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64
  googletest cmake ninja-build pkg-config dpkg-dev xz-utils)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
updated=no
if [ ${#missing[@]} -gt 0 ]; then
  $sudo_cmd apt-get update -qq
  updated=yes
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# libzip and expat have no mingw packages in Debian: their source packages come from the same
# mirror as the binary ones, which needs a deb-src entry.
need_sources=no
[ -f "$prefix/.expat-done" ] || need_sources=yes
[ -f "$prefix/.libzip-done" ] || need_sources=yes
if [ "$need_sources" = yes ]; then
  if ! grep -rqs -E '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    . /etc/os-release
    $sudo_cmd tee /etc/apt/sources.list.d/debian-src.sources >/dev/null <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME} ${VERSION_CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    updated=no
  fi
  [ "$updated" = yes ] || $sudo_cmd apt-get update -qq
fi

jobs=${DEDUPE_BUILD_JOBS:-2}
mkdir -p "$deps/src" "$prefix"

# cmake_build NAME SOURCE_DIR [CMAKE OPTIONS...]: configure, build and install into the prefix.
cmake_build() {
  local name=$1 source=$2
  shift 2
  cmake -S "$source" -B "$deps/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DDEDUPE_WINDOWS_DEPS="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/build-$name.log"
  cmake --build "$deps/build-$name" -j "$jobs" >>"$deps/build-$name.log"
  cmake --install "$deps/build-$name" >>"$deps/build-$name.log"
}

# Unpacks Debian's source package (with Debian's patches applied) and prints its directory.
debian_source() {
  local package=$1
  (cd "$deps/src" && apt-get source -qq "$package" >/dev/null 2>&1)
  find "$deps/src" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | sort | tail -n 1
}

if [ ! -f "$prefix/.expat-done" ]; then
  source_dir=$(debian_source expat)
  # Debian's security patches test "XML_DTD == 1", as its autotools build defines it.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$source_dir/expat/expat_config.h.cmake"
  cmake_build expat "$source_dir/expat" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_BUILD_FUZZERS=OFF
  touch "$prefix/.expat-done"
fi

if [ ! -f "$prefix/.libzip-done" ]; then
  source_dir=$(debian_source libzip)
  # Only deflate is needed; no crypto back end, so nothing beyond zlib and Windows itself.
  cmake_build libzip "$source_dir" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_DOC=OFF
  # Debian's static zlib beside it, so that "-lz" finds it before the DLL's import library.
  cp /usr/x86_64-w64-mingw32/lib/libz.a "$prefix/lib/"
  # The prefix holds static libraries only: users must not expect DLL imports, and must link
  # what libzip itself needs.
  sed -i -e 's/^Cflags: \(.*\)$/Cflags: \1 -DZIP_STATIC/' \
    -e 's/^Libs: \(.*\)$/Libs: \1 -lz -ladvapi32/' "$prefix/lib/pkgconfig/libzip.pc"
  touch "$prefix/.libzip-done"
fi

if [ ! -f "$prefix/.googletest-done" ]; then
  # Win32 threads inside GoogleTest, as its headers assume on Windows.
  cmake_build googletest /usr/src/googletest -Dgtest_disable_pthreads=ON -DINSTALL_GTEST=ON
  touch "$prefix/.googletest-done"
fi
