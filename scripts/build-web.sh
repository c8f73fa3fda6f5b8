#!/usr/bin/env bash
# Builds the browser game into build-web/dist/: installs what is missing (emscripten, chromium,
# node, Debian's source packages of SDL2, Bullet, OpenSSL and zlib), builds the four libraries
# once into a cache that later runs reuse, builds the game with emcmake, and lays out a folder
# any static file server can host:  python3 -m http.server -d build-web/dist
#
# HANDHOLD_WEB_CACHE  library cache (default ~/.cache/handhold-web)
# HANDHOLD_WEB_JOBS   parallel jobs (default: the number of cores)
# HANDHOLD_WEB_BUILD  build folder (default build-web/ in the repository; dist/ inside it)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${HANDHOLD_WEB_CACHE:-$HOME/.cache/handhold-web}"
jobs="${HANDHOLD_WEB_JOBS:-$(nproc)}"
build="${HANDHOLD_WEB_BUILD:-$root/build-web}"
prefix="$cache/prefix"
# Bump when a library's recipe below changes, so cached builds are redone.
recipe=1

log() { echo "build-web: $*" >&2; }

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  "$root/scripts/install-deps.sh"
  local wanted=(emscripten chromium dpkg-dev) missing=() p status
  # Any node 18 or later serves; only install Debian's when there is none.
  command -v node >/dev/null || wanted+=(nodejs)
  command -v npm >/dev/null || wanted+=(npm)
  for p in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  log "installing: ${missing[*]}"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# apt-get source needs a deb-src entry; it must copy the URIs, suites and Signed-By of the
# machine's own Debian entry, or apt refuses every list. Only the main archive's: the security
# archive serves no sources here.
ensure_source_entries() {
  local list=/etc/apt/sources.list.d/debian.sources out=/etc/apt/sources.list.d/handhold-src.sources
  [[ -f $out ]] && return 0
  if [[ -f $list ]]; then
    # The first stanza, as deb-src.
    awk '/^$/ { exit } /^Types:/ { $0 = "Types: deb-src" } { print }' "$list" |
      as_root tee "$out" >/dev/null
  elif [[ -f /etc/apt/sources.list ]]; then
    out=/etc/apt/sources.list.d/handhold-src.list
    [[ -f $out ]] && return 0
    grep -m 1 '^deb .*debian ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      as_root tee "$out" >/dev/null
  else
    log "no Debian package entries to copy for deb-src"; exit 1
  fi
  log "added deb-src entries; updating package lists"
  as_root apt-get update -qq
}

# Unpacks a Debian source package under $cache/src once; prints its folder.
source_dir() {
  local pkg="$1" dir
  dir=$(find "$cache/src/$pkg" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1)
  if [[ -z $dir ]]; then
    log "fetching the source of $pkg"
    rm -rf "$cache/src/$pkg" && mkdir -p "$cache/src/$pkg"
    (cd "$cache/src/$pkg" && apt-get source -qq "$pkg" >/dev/null 2>&1) ||
      { log "apt-get source $pkg failed"; exit 1; }
    dir=$(find "$cache/src/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  fi
  echo "$dir"
}

# A library is rebuilt only when its source, emscripten or the recipe changed.
stamp_of() { echo "recipe=$recipe emcc=$(emcc -dumpversion) src=$(basename "$1")"; }
up_to_date() { [[ -f $prefix/.stamp-$1 && $(cat "$prefix/.stamp-$1") == "$2" ]]; }

build_zlib() {
  local src stamp work
  src=$(source_dir zlib); stamp=$(stamp_of "$src")
  up_to_date zlib "$stamp" && return 0
  log "building zlib"
  work="$cache/work/zlib"; rm -rf "$work"; mkdir -p "$work"; cp -a "$src/." "$work"
  (cd "$work" && emconfigure ./configure --static --prefix="$prefix" >/dev/null &&
    emmake make -j "$jobs" libz.a >/dev/null &&
    mkdir -p "$prefix/lib" "$prefix/include" &&
    cp libz.a "$prefix/lib/" && cp zlib.h zconf.h "$prefix/include/")
  echo "$stamp" >"$prefix/.stamp-zlib"
}

# SDL2's own configure step runs hundreds of compiler checks (minutes on two cores); its
# emscripten configuration header is fixed, so the sources that build are compiled directly.
sdl2_sources() {
  local d
  for d in . atomic audio cpuinfo dynapi events file haptic joystick locale misc power render \
    sensor stdlib thread timer video libm video/emscripten video/dummy video/yuv2rgb \
    audio/emscripten audio/dummy audio/disk joystick/emscripten power/emscripten \
    filesystem/emscripten timer/unix thread/generic loadso/dlopen locale/emscripten \
    misc/emscripten haptic/dummy sensor/dummy main/dummy render/software render/opengles2; do
    printf '%s\n' "$d"/*.c
  done
}

build_sdl2() {
  local src stamp work
  src=$(source_dir libsdl2); stamp=$(stamp_of "$src")
  up_to_date sdl2 "$stamp" && return 0
  log "building SDL2"
  work="$cache/work/sdl2"; rm -rf "$work"; mkdir -p "$work"
  (cd "$src/src" && sdl2_sources | sed 's|^\./||' |
    xargs -P "$jobs" -I{} sh -c 'emcc -c -O2 -w -I../include "$1" -o "$2/$(echo "$1" | tr / _).o"' \
      sh {} "$work")
  mkdir -p "$prefix/lib" "$prefix/include/SDL2"
  rm -f "$prefix/lib/libSDL2.a"
  emar rcs "$prefix/lib/libSDL2.a" "$work"/*.o
  cp "$src"/include/*.h "$prefix/include/SDL2/"
  echo "$stamp" >"$prefix/.stamp-sdl2"
}

build_bullet() {
  local src stamp work
  src=$(source_dir bullet); stamp=$(stamp_of "$src")
  up_to_date bullet "$stamp" && return 0
  log "building Bullet"
  work="$cache/work/bullet"; rm -rf "$work"
  emcmake cmake -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF -DUSE_DOUBLE_PRECISION=OFF \
    -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DINSTALL_LIBS=OFF >/dev/null
  ninja -C "$work" -j "$jobs" BulletDynamics BulletCollision LinearMath >/dev/null
  mkdir -p "$prefix/lib" "$prefix/include/bullet"
  find "$work" -name 'lib*.a' -exec cp {} "$prefix/lib/" \;
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  echo "$stamp" >"$prefix/.stamp-bullet"
}

build_openssl() {
  local src stamp work
  src=$(source_dir openssl); stamp=$(stamp_of "$src")
  up_to_date openssl "$stamp" && return 0
  log "building OpenSSL's libcrypto"
  work="$cache/work/openssl"; rm -rf "$work"; mkdir -p "$work"; cp -a "$src/." "$work"
  (cd "$work" &&
    emconfigure ./Configure linux-generic32 no-asm no-threads no-shared no-dso no-engine no-sock \
      no-tests no-afalgeng no-ui-console -static >/dev/null &&
    # emconfigure sets the compilers itself; a cross prefix would be put in front of them.
    sed -i 's/^CROSS_COMPILE=.*/CROSS_COMPILE=/' Makefile &&
    emmake make -j "$jobs" build_generated >/dev/null &&
    emmake make -j "$jobs" libcrypto.a >/dev/null &&
    mkdir -p "$prefix/lib" "$prefix/include" &&
    cp libcrypto.a "$prefix/lib/" && cp -r include/openssl "$prefix/include/")
  echo "$stamp" >"$prefix/.stamp-openssl"
}

build_game() {
  log "building the game"
  NODE_PATH=/usr/share/nodejs emcmake cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DHANDHOLD_WERROR=OFF -DHANDHOLD_WEB_PREFIX="$prefix" >/dev/null
  NODE_PATH=/usr/share/nodejs ninja -C "$build" -j "$jobs" handhold
}

lay_out_dist() {
  local dist="$build/dist"
  rm -rf "$dist"; mkdir -p "$dist"
  cp "$build"/handhold.js "$build"/handhold.wasm "$build"/handhold.data "$dist/"
  cp -r "$root"/web/. "$dist/"
  # The offline cache is named after the build, so a new build replaces the old copy.
  local stamp
  stamp=$(cat "$dist"/handhold.js "$dist"/handhold.wasm "$dist"/handhold.data "$dist"/page.js \
    "$dist"/index.html | sha256sum | cut -c1-12)
  sed -i "s/@BUILD@/$stamp/" "$dist/sw.js"
  local f zipped=0
  for f in "$dist"/*; do zipped=$((zipped + $(gzip -9c "$f" | wc -c))); done
  log "ready: $dist ($(du -sb "$dist" | cut -f1) bytes, $zipped bytes with each file gzipped)"
}

install_packages
ensure_source_entries
mkdir -p "$cache/src" "$prefix"
build_zlib
build_openssl
build_bullet
build_sdl2
build_game
lay_out_dist
