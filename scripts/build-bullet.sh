#!/usr/bin/env bash
# Builds Bullet for the desktop from Debian's source package, by the recipe the browser build
# uses too (scripts/bullet-recipe.sh), once into the library cache; later runs print nothing
# and reuse it. The desktop program links this Bullet, not Debian's binary one, so that both
# builds give the same climb to the last bit (docs/architecture.md). Prints nothing when the
# cached build is up to date.
#
# HANDHOLD_WEB_CACHE  library cache (default ~/.cache/handhold-web), shared with the browser's
# HANDHOLD_WEB_JOBS   parallel jobs (default: the number of cores)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=build-web.sh
source "$here/build-web.sh"  # its source-package functions; sourced, it builds nothing
# shellcheck source=bullet-recipe.sh
source "$here/bullet-recipe.sh"

native="$cache/native"
command -v apt-get >/dev/null || { log "apt-get is needed for Debian's source of Bullet"; exit 1; }
command -v dpkg-source >/dev/null || {
  log "installing dpkg-dev (apt-get source unpacks with it)"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends dpkg-dev >/dev/null
}
ensure_source_entries
mkdir -p "$cache/src" "$native"
src=$(source_dir bullet)
stamp="$(bullet_recipe_id) cxx=$(c++ -dumpfullversion) src=$(basename "$src")"
if [[ -f $native/.stamp-bullet && $(cat "$native/.stamp-bullet") == "$stamp" ]]; then exit 0; fi
log "building Bullet for the desktop"
bullet_build "" "$src" "$cache/work/bullet-native" "$native" "$jobs"
echo "$stamp" >"$native/.stamp-bullet"
