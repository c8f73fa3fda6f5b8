#!/usr/bin/env bash
# Builds the browser game into build-web/dist/: installs what is missing (emscripten, chromium,
# node, Debian's source packages of SDL2, Bullet, OpenSSL and zlib), builds the four libraries
# once into a cache that later runs reuse, builds the game with emcmake, and lays out a folder
# any static server can host; ./scripts/serve-web.sh serves it with its precompressed copies.
#
# HANDHOLD_WEB_CACHE  library cache (default ~/.cache/handhold-web)
# HANDHOLD_WEB_JOBS   parallel jobs (default: the number of cores)
# HANDHOLD_WEB_BUILD  build folder (default build-web/ in the repository; dist/ inside it)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${HANDHOLD_WEB_CACHE:-$HOME/.cache/handhold-web}"
jobs="${HANDHOLD_WEB_JOBS:-$(nproc)}"
build="${HANDHOLD_WEB_BUILD:-$root/build-web}"
prefix="$cache/prefix"
apt_etc="${HANDHOLD_APT_ETC:-/etc/apt}"  # tests point it at a folder of their own
# Bump when a library's recipe below changes, so cached builds are redone (the crypto and SDL2
# recipes carry their own numbers).
recipe=1

log() { echo "build-web: $*" >&2; }
# shellcheck source=bullet-recipe.sh
source "$root/scripts/bullet-recipe.sh"

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  "$root/scripts/install-deps.sh"
  # brotli, zopfli and fonttools make the served files small: precompressed copies (zopfli's
  # gzip is a twentieth smaller than gzip's own, for hosts without brotli), the font's subset.
  local wanted=(emscripten chromium dpkg-dev brotli zopfli fonttools) missing=() p status
  # As any user but root, chromium runs only with its sandbox helper.
  [[ $(id -u) -eq 0 ]] || wanted+=(chromium-sandbox)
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
# archive serves no sources here. Reads both forms apt takes: one-line entries
# (`deb [opts] URI suite components`, URI with or without its trailing slash) in *.list files,
# and deb822 stanzas in *.sources files.
debian_source_entry() {
  python3 - "$apt_etc/sources.list" "$apt_etc"/sources.list.d/* <<'EOF'
import os, re, sys

def one_line(path):
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.split("#", 1)[0].strip()
        m = re.match(r"^(deb|deb-src)\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s*(.*)$", line)
        if m:
            yield {"types": [m[1]], "opts": (m[2] or "").strip(), "uris": [m[3]],
                   "suites": [m[4]], "components": m[5].split(), "raw": None}

def deb822(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    for stanza in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in stanza.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
            elif ":" in line:
                key, value = line.split(":", 1)
                key = key.strip().lower()
                fields[key] = value.strip()
        if "types" not in fields or fields.get("enabled", "yes").lower() == "no":
            continue
        yield {"types": fields["types"].split(), "uris": fields.get("uris", "").split(),
               "suites": fields.get("suites", "").split(),
               "components": fields.get("components", "").split(),
               "signed": fields.get("signed-by"), "opts": "", "raw": fields}

entries = []
for path in sys.argv[1:]:
    if not os.path.isfile(path):
        continue
    if path.endswith(".sources"):
        entries += list(deb822(path))
    elif path.endswith(".list"):
        entries += list(one_line(path))

def debian_main(e):
    return any("debian" in u and "security" not in u for u in e["uris"]) and \
        not any(s.endswith("-security") for s in e["suites"])

if any("deb-src" in e["types"] and debian_main(e) for e in entries):
    print("present")
    sys.exit(0)
for e in entries:
    if "deb" in e["types"] and debian_main(e) and e["suites"]:
        if e["raw"] is not None:
            out = ["Types: deb-src", "URIs: " + " ".join(e["uris"]),
                   "Suites: " + " ".join(e["suites"])]
            if e["components"]:
                out.append("Components: " + " ".join(e["components"]))
            if e["signed"]:
                out.append("Signed-By: " + e["signed"])
            print("sources")
            print("\n".join(out))
        else:
            opts = (e["opts"] + " ") if e["opts"] else ""
            print("list")
            print(f"deb-src {opts}{e['uris'][0]} {e['suites'][0]} {' '.join(e['components'])}".rstrip())
        sys.exit(0)
print("none")
EOF
}

ensure_source_entries() {
  local found kind body out tmp
  found=$(debian_source_entry) || { log "cannot read the apt entries in /etc/apt"; exit 1; }
  kind=${found%%$'\n'*}
  case $kind in
    present) return 0 ;;
    none)
      log "no Debian entry in $apt_etc/sources.list or $apt_etc/sources.list.d/ to copy as" \
        "deb-src; add a deb-src line for your Debian mirror and run again"
      exit 1 ;;
  esac
  body=${found#*$'\n'}
  out=$apt_etc/sources.list.d/handhold-src.$kind
  tmp=$(mktemp)
  printf '%s\n' "$body" >"$tmp"
  if [[ ! -s $tmp ]]; then
    rm -f "$tmp"; log "could not make a deb-src entry from the apt entries"; exit 1
  fi
  as_root install -m 644 "$tmp" "$out"
  rm -f "$tmp"
  log "added $out; updating package lists"
  if ! as_root apt-get update -qq; then
    as_root rm -f "$out"
    log "apt-get update failed with the added deb-src entry; removed it again"
    exit 1
  fi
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
stamp_of() { echo "recipe=${2:-$recipe} emcc=$(emcc -dumpversion) src=$(basename "$1")"; }
up_to_date() { [[ -f $prefix/.stamp-$1 && $(cat "$prefix/.stamp-$1") == "$2" ]]; }

# For size (a save is a few hundred bytes), its CRC tables made when first used instead of
# 9 kB of them in the download.
zlib_flags="-Os -DDYNAMIC_CRC_TABLE"

build_zlib() {
  local src stamp work
  src=$(source_dir zlib); stamp="$(stamp_of "$src" zlib-2) flags=[$zlib_flags]"
  up_to_date zlib "$stamp" && return 0
  log "building zlib"
  work="$cache/work/zlib"; rm -rf "$work"; mkdir -p "$work"; cp -a "$src/." "$work"
  (cd "$work" && CFLAGS="$zlib_flags" emconfigure ./configure --static --prefix="$prefix" >/dev/null &&
    emmake make -j "$jobs" libz.a >/dev/null &&
    mkdir -p "$prefix/lib" "$prefix/include" &&
    cp libz.a "$prefix/lib/" && cp zlib.h zconf.h "$prefix/include/")
  echo "$stamp" >"$prefix/.stamp-zlib"
}

# SDL2's own configure step runs hundreds of compiler checks (minutes on two cores); its
# emscripten configuration header is fixed, so the sources that build are compiled directly.
sdl2_sources() {
  local d
  for d in . atomic audio cpuinfo dynapi events file haptic locale misc power render \
    stdlib thread timer video libm video/emscripten video/dummy video/yuv2rgb \
    audio/emscripten audio/dummy audio/disk power/emscripten \
    filesystem/emscripten timer/unix thread/generic loadso/dlopen locale/emscripten \
    misc/emscripten haptic/dummy main/dummy render/software render/opengles2; do
    printf '%s\n' "$d"/*.c
  done | grep -v -e '^video/SDL_blit' -e '^video/SDL_RLEaccel'
}

# Without joysticks (a phone's browser plays by touch; SDL's controller tables were 60 kB of
# the download), its 2D renderer or its software blitters and GL function table
# (cmake/web-sdl-trim.c).
sdl2_flags="-Os -w -DSDL_RENDER_DISABLED=1 -DSDL_JOYSTICK_DISABLED=1 -DSDL_SENSOR_DISABLED=1 -DSDL_AUDIO_DISABLED=1"

build_sdl2() {
  local src stamp work
  src=$(source_dir libsdl2)
  stamp="$(stamp_of "$src" sdl-3) flags=[$sdl2_flags] trim=$(sha256sum "$root/cmake/web-sdl-trim.c" | cut -c1-16)"
  up_to_date sdl2 "$stamp" && return 0
  log "building SDL2"
  work="$cache/work/sdl2"; rm -rf "$work"; mkdir -p "$work"
  # shellcheck disable=SC2086 # the flags are words
  (cd "$src/src" && sdl2_sources | sed 's|^\./||' |
    xargs -P "$jobs" -I{} sh -c 'emcc -c '"$sdl2_flags"' -I../include "$1" -o "$2/$(echo "$1" | tr / _).o"' \
      sh {} "$work" &&
    emcc -c $sdl2_flags -I../include -Ivideo "$root/cmake/web-sdl-trim.c" -o "$work/handhold_trim.o")
  mkdir -p "$prefix/lib" "$prefix/include/SDL2"
  rm -f "$prefix/lib/libSDL2.a"
  emar rcs "$prefix/lib/libSDL2.a" "$work"/*.o
  cp "$src"/include/*.h "$prefix/include/SDL2/"
  echo "$stamp" >"$prefix/.stamp-sdl2"
}

# By the desktop build's recipe (scripts/bullet-recipe.sh): the same source and options, built
# for size (at -O3 its code was 40 kB more of the download, brotli).
build_bullet() {
  local src stamp
  src=$(source_dir bullet); stamp="$(stamp_of "$src") $(bullet_recipe_id) build=MinSizeRel"
  up_to_date bullet "$stamp" && return 0
  log "building Bullet"
  bullet_build emcmake "$src" "$cache/work/bullet" "$prefix" "$jobs" MinSizeRel
  echo "$stamp" >"$prefix/.stamp-bullet"
}

# Of OpenSSL only the AES, SHA and MD5 cores, under the few EVP calls the store makes
# (cmake/web-crypto.c), as libhandhold-crypto.a: the whole library is most of a megabyte of
# WebAssembly. Configure runs only to generate the headers. Cold code (a save is a few hundred
# bytes), so built for size.
build_crypto() {
  local src stamp work f
  src=$(source_dir openssl)
  stamp="$(stamp_of "$src" crypto-1) evp=$(sha256sum "$root/cmake/web-crypto.c" | cut -c1-16)"
  up_to_date crypto "$stamp" && return 0
  log "building the AES, SHA and MD5 parts of OpenSSL's libcrypto"
  work="$cache/work/crypto"; rm -rf "$work"; mkdir -p "$work"; cp -a "$src/." "$work"
  (cd "$work" &&
    emconfigure ./Configure linux-generic32 no-asm no-threads no-shared no-dso no-engine no-sock \
      no-tests no-afalgeng no-ui-console -static >/dev/null &&
    emmake make -j "$jobs" build_generated >/dev/null &&
    mkdir -p objects &&
    for f in crypto/aes/aes_core.c crypto/aes/aes_cbc.c crypto/modes/cbc128.c crypto/sha/sha256.c \
      crypto/sha/sha1dgst.c crypto/md5/md5_dgst.c crypto/mem_clr.c "$root/cmake/web-crypto.c"; do
      emcc -c -Oz -w -Iinclude -I. -DOPENSSL_NO_ASM "$f" -o "objects/$(basename "$f" .c).o" || exit 1
    done &&
    mkdir -p "$prefix/lib" "$prefix/include" &&
    rm -f "$prefix/lib/libhandhold-crypto.a" &&
    emar rcs "$prefix/lib/libhandhold-crypto.a" objects/*.o &&
    rm -rf "$prefix/include/openssl" && cp -r include/openssl "$prefix/include/")
  # A name of its own: a cache an older recipe filled (the whole libcrypto.a) is never taken
  # for it.
  echo "$stamp" >"$prefix/.stamp-crypto"
}

build_game() {
  log "building the game"
  NODE_PATH=/usr/share/nodejs emcmake cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DHANDHOLD_WERROR=OFF -DHANDHOLD_WEB_PREFIX="$prefix" >/dev/null
  NODE_PATH=/usr/share/nodejs ninja -C "$build" -j "$jobs" handhold web_packages
}

# The folder any static server can host. Every file a version needs is named after its
# contents (name.HASH.ext), so an old page and new files (or the reverse) can never meet in one
# load, a server may cache them for good, and an update fetches only what changed; index.html,
# sw.js, version.txt, the manifest and the icons keep their names. Beside each file its gzip and
# brotli copy, which scripts/serve-web.sh serves to a browser that takes it. Two builds of one
# commit lay out the same bytes.
lay_out_dist() {
  local dist="$build/dist" f name
  rm -rf "$dist"; mkdir -p "$dist"
  local stage="$build/dist-stage"
  rm -rf "$stage"; mkdir -p "$stage"
  cp "$build"/handhold.js "$build"/handhold.wasm "$build"/handhold.data \
    "$build"/handhold-sounds.js "$build"/handhold-sounds.data "$stage/"
  # The file packager stamps each package with a random id, used only by a preload cache the
  # page does not use: one made from the package's bytes instead.
  for f in handhold handhold-sounds; do
    sed -i -E "s/(package_uuid\"?: *\")[0-9a-f-]{36}/\1$(sha256sum "$stage/$f.data" | cut -c1-8)-0000-4000-8000-$(sha256sum "$stage/$f.data" | cut -c9-20)/" "$stage/$f.js"
  done
  cat "$root"/web/storage.js "$root"/web/page.js >"$stage/page.js"
  cp "$root"/web/index.html "$root"/web/sw.js "$root"/web/manifest.webmanifest "$root"/web/icon* "$dist/"
  # What the page ships of others' work (SDL2, Bullet, zlib, parts of OpenSSL, the font, the C
  # and C++ runtime libraries) comes with its licenses.
  cp "$root"/LICENSE "$dist/"
  runtime_notices >"$dist/THIRD_PARTY_NOTICES.txt"
  local version
  version=$(cat "$stage"/* "$root"/web/index.html | sha256sum | cut -c1-12)
  sed -i -e "s/@VERSION@/$version/" \
    -e "s/@SIZES@/$(sizes_json "$stage" handhold.js handhold.wasm handhold.data)/" "$stage/page.js"
  local files="{" sep=""
  for name in page.js handhold.js handhold.wasm handhold.data handhold-sounds.js handhold-sounds.data; do
    f="${name%.*}.$(sha256sum "$stage/$name" | cut -c1-12).${name##*.}"
    cp "$stage/$name" "$dist/$f"
    files+="$sep\"$name\":\"$f\""; sep=","
  done
  files+="}"
  rm -rf "$stage"
  sed -i "s/@FILES@/$files/" "$dist/index.html"
  # The version's mark in the page, which the page compares with what the server says now.
  sed -i "s|<title>handhold</title>|<title>handhold</title>\n<meta name=\"handhold-version\" content=\"$version\">|" "$dist/index.html"
  echo "$version" >"$dist/version.txt"
  local plain=0 zipped=0
  for f in "$dist"/*; do
    plain=$((plain + $(stat -c %s "$f")))
    zopfli -c "$f" >"$f.gz"
    brotli -q 11 -k "$f"
    zipped=$((zipped + $(stat -c %s "$f.gz")))
  done
  log "ready: $dist ($plain bytes, $zipped bytes gzipped), version $version"
}

# The project's notices and, after them, those of the runtime emscripten compiles into the
# wasm and its JavaScript, as Debian's emscripten package states them (one file covering
# musl, the LLVM runtime libraries and emscripten's own).
emscripten_runtime="musl libc (libc.a), libc++ (libc++-except.a), libc++abi (libc++abi-except.a), \
libunwind (libunwind-except.a), compiler-rt (libcompiler_rt.a), and emscripten's own libraries \
(libemmalloc.a, libGL-webgl2.a, libal.a, libhtml5.a, libnoexit.a, libsockets.a, libstubs.a) and \
JavaScript runtime (in handhold.js)"
runtime_notices() {
  local copyright=/usr/share/doc/emscripten/copyright
  [[ -f $copyright ]] || { log "no $copyright: install Debian's emscripten package"; exit 1; }
  cat "$root/THIRD_PARTY_NOTICES.txt"
  printf '\n%s\n%s\n%s\n\n' "==============================================================================" \
    "The C and C++ runtime compiled into handhold.wasm and handhold.js by emscripten" \
    "=============================================================================="
  printf '%s.\n\nTheir licenses, as Debian'"'"'s emscripten package gives them:\n\n' "$emscripten_runtime" | fold -s -w 96
  cat "$copyright"
}

sizes_json() {
  local dist=$1 f sep=""; shift
  printf '{'
  for f in "$@"; do printf '%s"%s":%d' "$sep" "$f" "$(stat -c %s "$dist/$f")"; sep=","; done
  printf '}'
}

main() {
  install_packages
  ensure_source_entries
  mkdir -p "$cache/src" "$prefix"
  build_zlib
  build_crypto
  build_bullet
  build_sdl2
  build_game
  lay_out_dist
}

# Sourced (by the tests), it only defines its functions.
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then main; fi
