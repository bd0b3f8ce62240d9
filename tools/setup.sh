#!/usr/bin/env bash
# Sets up a Debian 12 machine (as root) for building and testing Vexa Emberon:
#  1. installs the Debian packages the build and the tests need;
#  2. cross-builds the third-party libraries for i686 and x86_64 Windows from
#     Debian's own source packages into $VEXA_CACHE/deps/<arch>.
# Idempotent: with everything installed and a warm cache it only checks.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${VEXA_CACHE:-$HOME/.cache/vexa-emberon}
SRC=$CACHE/src
DEPS=$CACHE/deps
JOBS=$(nproc)
export DEBIAN_FRONTEND=noninteractive

# Every progress line goes to standard error: functions whose output is
# captured (fetch_source) print their result alone on standard output.
log() { printf '[setup] %s\n' "$*" >&2; }
die() { printf '[setup] error: %s\n' "$*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"
  elif command -v sudo >/dev/null; then sudo "$@"
  else die "needs root to run: $*"; fi
}

# --- 1. Debian packages -------------------------------------------------------
PACKAGES=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools
  cmake ninja-build pkg-config python3 ccache
  wine wine32:i386 wine64 xvfb xauth x11-utils x11-apps imagemagick
  libstb-dev libopenal-dev libvorbis-dev libogg-dev fonts-dejavu-core
  pci.ids
  dpkg-dev quilt procps file binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
)

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

APT_UPDATED=0
apt_update() {
  [ "$APT_UPDATED" = 1 ] && return
  as_root apt-get update -qq >&2
  APT_UPDATED=1
}

install_packages() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "adding the i386 architecture (for wine32)"
    as_root dpkg --add-architecture i386
  fi
  local missing
  missing=$(missing_packages)
  if [ -n "$missing" ]; then
    log "installing: $(echo $missing)"
    apt_update
    # shellcheck disable=SC2086
    as_root apt-get install -y -qq --no-install-recommends $missing
  fi
}

# deb-src entries, derived from the machine's own deb entries (one-line and
# deb822 styles), so that apt-get source works wherever apt already does.
SRC_LIST_822=/etc/apt/sources.list.d/vexa-emberon-src.sources
SRC_LIST_ONE=/etc/apt/sources.list.d/vexa-emberon-src.list
ensure_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  log "adding deb-src entries derived from the existing deb entries"
  local f tmp822 tmpone
  tmp822=$(mktemp); tmpone=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    # deb822: keep each stanza whose Types has deb, as deb-src.
    awk 'function flush() {
           if (keep && !disabled) { print buf; print "" }
           buf = ""; keep = 0; disabled = 0 }
         /^[[:space:]]*$/ { flush(); next }
         /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") keep = 1
                     buf = buf (buf == "" ? "" : "\n") "Types: deb-src"; next }
         /^Enabled:[[:space:]]*no/ { disabled = 1 }
         { buf = buf (buf == "" ? "" : "\n") $0 }
         END { flush() }' "$f" >>"$tmp822"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$tmpone"
  done
  [ -s "$tmp822" ] && as_root install -m 644 "$tmp822" "$SRC_LIST_822"
  [ -s "$tmpone" ] && as_root install -m 644 "$tmpone" "$SRC_LIST_ONE"
  rm -f "$tmp822" "$tmpone"
  [ -e "$SRC_LIST_822" ] || [ -e "$SRC_LIST_ONE" ] || die "no deb entries found to derive deb-src from"
  APT_UPDATED=0
}

# --- 2. Cross-built dependencies ---------------------------------------------
# Each recipe's stamp holds a hash of this script's recipe text and the source
# version, so a changed recipe or a new Debian version rebuilds just that one.

# fetch_source <source-package>: unpacks the source once under $SRC and prints
# its directory, and nothing else, on standard output. It runs in the caller's
# shell (not in $(...)) so that apt_update's and ensure_deb_src's state holds;
# the result is left in FETCHED_DIR.
fetch_source() {
  local pkg=$1 dir
  mkdir -p "$SRC"
  dir=$(find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "${pkg}-*" | sort | tail -n 1)
  if [ -z "$dir" ]; then
    ensure_deb_src >&2
    apt_update
    log "fetching source package $pkg"
    (cd "$SRC" && apt-get source -qq "$pkg" >/dev/null 2>"$SRC/$pkg.fetch.log") \
      || { cat "$SRC/$pkg.fetch.log" >&2; die "apt-get source $pkg failed"; }
    dir=$(find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "${pkg}-*" | sort | tail -n 1)
    [ -n "$dir" ] || die "source of $pkg not unpacked"
  fi
  FETCHED_DIR=$dir
}

recipe_hash() { declare -f "build_$1" | sha1sum | cut -c1-12; }

# cmake_dep <arch> <srcdir> <builddir> [cmake args...]
cmake_dep() {
  local arch=$1 src=$2 bld=$3; shift 3
  rm -rf "$bld" && mkdir -p "$(dirname "$bld")"
  cmake -S "$src" -B "$bld" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw.cmake" -DVEXA_ARCH="$arch" \
    -DVEXA_DEPS_ROOT="$DEPS" -DCMAKE_CROSSCOMPILING_EMULATOR= \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS/$arch" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0077=NEW "$@" >"$bld.log" 2>&1 \
    && cmake --build "$bld" -j "$JOBS" >>"$bld.log" 2>&1 \
    && cmake --install "$bld" >>"$bld.log" 2>&1 \
    || { tail -n 40 "$bld.log" >&2; die "build failed, see $bld.log"; }
}

build_googletest() {
  local arch=$1 src=$2
  cmake_dep "$arch" "$src" "$CACHE/build/$arch/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
    -Dgtest_disable_pthreads=OFF
}
build_tinyxml2() {
  local arch=$1 src=$2
  cmake_dep "$arch" "$src" "$CACHE/build/$arch/tinyxml2" -Dtinyxml2_BUILD_TESTING=OFF -DBUILD_TESTING=OFF
}
build_libogg() {
  local arch=$1 src=$2
  cmake_dep "$arch" "$src" "$CACHE/build/$arch/libogg" -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
}
build_libvorbis() {
  local arch=$1 src=$2
  cmake_dep "$arch" "$src" "$CACHE/build/$arch/libvorbis" -DBUILD_TESTING=OFF \
    -DOGG_ROOT="$DEPS/$arch" -DOGG_INCLUDE_DIR="$DEPS/$arch/include" -DOGG_LIBRARY="$DEPS/$arch/lib/libogg.a"
}
build_glew() {
  local arch=$1 src=$2
  cmake_dep "$arch" "$src/build/cmake" "$CACHE/build/$arch/glew" -DBUILD_UTILS=OFF -Dglew-cmake_BUILD_SHARED=OFF
  # The static library is installed as libglew32s.a (or libglew32.a); make
  # the name the project links fixed.
  local d=$DEPS/$arch/lib
  if [ -e "$d/libglew32s.a" ]; then cp -f "$d/libglew32s.a" "$d/libglew32.a"; fi
  [ -e "$d/libglew32.a" ] || die "GLEW static library missing after build"
}
build_lua5.4() {
  local arch=$1 src=$2 cc=${1}-w64-mingw32-gcc-posix
  local bld=$CACHE/build/$arch/lua && rm -rf "$bld" "$bld.log" && mkdir -p "$bld"
  local f pid objs=() pids=() failed=0
  for f in "$src"/src/*.c; do
    case $(basename "$f") in lua.c|luac.c) continue ;; esac
    "$cc" -O2 -c "$f" -o "$bld/$(basename "${f%.c}").o" 2>>"$bld.log" &
    pids+=($!)
    objs+=("$bld/$(basename "${f%.c}").o")
  done
  # A bare wait would drop the compilers' exit codes.
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ "$failed" = 0 ] || { tail -n 40 "$bld.log" >&2; die "build failed, see $bld.log"; }
  mkdir -p "$DEPS/$arch/lib" "$DEPS/$arch/include/lua"
  rm -f "$DEPS/$arch/lib/liblua54.a"
  "${arch}-w64-mingw32-ar" rcs "$DEPS/$arch/lib/liblua54.a" "${objs[@]}"
  cp -f "$src"/src/{lua.h,luaconf.h,lualib.h,lauxlib.h} "$DEPS/$arch/include/lua/"
  [ -e "$src/src/lua.hpp" ] && cp -f "$src/src/lua.hpp" "$DEPS/$arch/include/lua/"
  cp -f "$src"/src/{lua.h,luaconf.h,lualib.h,lauxlib.h} "$DEPS/$arch/include/"
}
build_irrlicht() {
  # Only irrXML (the XML reader) is taken from the engine's sources.
  local arch=$1 src=$2 cxx=${1}-w64-mingw32-g++-posix
  local bld=$CACHE/build/$arch/irrxml && rm -rf "$bld" && mkdir -p "$bld"
  "$cxx" -O2 -w -D_IRR_STATIC_LIB_ -I"$src/include" -c "$src/source/Irrlicht/irrXML.cpp" -o "$bld/irrXML.o"
  # irrXML's number reading uses the engine's table of decimal points, which
  # the engine defines in a file not built here: define it on its own.
  printf '#include "irrString.h"\nnamespace irr { namespace core { stringc LOCALE_DECIMAL_POINTS("."); } }\n' \
    >"$bld/locale.cpp"
  "$cxx" -O2 -w -D_IRR_STATIC_LIB_ -I"$src/include" -c "$bld/locale.cpp" -o "$bld/locale.o"
  mkdir -p "$DEPS/$arch/lib" "$DEPS/$arch/include/irrxml"
  rm -f "$DEPS/$arch/lib/libirrxml.a"
  "${arch}-w64-mingw32-ar" rcs "$DEPS/$arch/lib/libirrxml.a" "$bld/irrXML.o" "$bld/locale.o"
  cp -f "$src"/include/*.h "$DEPS/$arch/include/irrxml/"
}

# Headers taken from Debian's host packages: stb (header-only) and OpenAL's
# API headers (the library itself is loaded by name at run time).
copy_headers() {
  local arch=$1 inc=$DEPS/$1/include
  mkdir -p "$inc/stb" "$inc/AL"
  cp -f /usr/include/stb/stb_image.h /usr/include/stb/stb_image_write.h "$inc/stb/"
  cp -f /usr/include/AL/*.h "$inc/AL/"
}

DEP_PACKAGES=(googletest tinyxml2 libogg libvorbis glew lua5.4 irrlicht)

build_deps() {
  local arch pkg ver stamp want src todo=()
  for pkg in "${DEP_PACKAGES[@]}"; do
    for arch in i686 x86_64; do
      stamp=$DEPS/$arch/.stamp-$pkg
      want=$(recipe_hash "$pkg")
      if [ ! -e "$stamp" ] || ! grep -q "recipe=$want" "$stamp"; then todo+=("$pkg"); break; fi
    done
  done
  for arch in i686 x86_64; do copy_headers "$arch"; done
  if [ ${#todo[@]} = 0 ]; then
    log "dependencies are up to date in $DEPS"
    return
  fi
  for pkg in "${todo[@]}"; do
    fetch_source "$pkg"
    src=$FETCHED_DIR
    ver=$(basename "$src")
    for arch in i686 x86_64; do
      log "building $ver for $arch"
      "build_$pkg" "$arch" "$src"
      printf 'source=%s\nrecipe=%s\n' "$ver" "$(recipe_hash "$pkg")" >"$DEPS/$arch/.stamp-$pkg"
    done
  done
}

install_packages
mkdir -p "$DEPS/i686" "$DEPS/x86_64"
build_deps
log "ready"
