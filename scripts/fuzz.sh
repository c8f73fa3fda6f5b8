#!/bin/sh
# Builds the fuzz targets with clang in build-fuzz/ and runs each for N seconds (default 30):
# the key-file decoder (seeded with the reference key files), the scene and level reader with
# four frames of what it builds (seeded with the shipped scenes and levels) and the replay
# reader (seeded with the shipped replays).
set -eu
seconds="${1:-30}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
"$root/scripts/build-bullet.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DHANDHOLD_FUZZ=ON -DHANDHOLD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" store_fuzz scene_fuzz replay_fuzz
run() {
  target="$1"
  shift
  echo "== $target"
  "$build/fuzz/$target" "$build/${target%_fuzz}_corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 "$@"
}
corpus="$build/store_corpus"
mkdir -p "$corpus" "$build/scene_corpus" "$build/replay_corpus"
# Seeds: each reference file behind a configuration byte that can decode it.
for f in "$root"/tests/data/store/*.bin; do
  name="$(basename "$f" .bin)"
  for cfg in 0 1 3; do
    { printf "\\$(printf '%03o' "$cfg")"; cat "$f"; } >"$corpus/seed-$cfg-$name"
  done
done
cp "$root"/assets/scenes/*.json "$root"/assets/LevelData/*.json "$build/scene_corpus/"
# The scene reader's words: an object's keys, and every registered component type and field.
{
  for key in objects id name tag layer active position rotation scale components children type; do
    echo "\"\\\"$key\\\"\""
  done
  grep -rhoE 'add<[A-Za-z:]+>\("[A-Za-z0-9]+"\)|\.(field|setter)\("[A-Za-z0-9]+"' "$root/src" |
    grep -oE '"[A-Za-z0-9]+"' | sort -u | sed 's/"\(.*\)"/"\\"\1\\""/'
} >"$build/scene.dict"
cp "$root"/assets/replays/*.json "$build/replay_corpus/"
run store_fuzz
run scene_fuzz -dict="$build/scene.dict"
run replay_fuzz
