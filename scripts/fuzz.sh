#!/bin/sh
# Builds the key-file decoder fuzzer with clang in build-fuzz/ and runs it for N seconds
# (default 30), seeded with the reference key files.
set -eu
seconds="${1:-30}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
"$root/scripts/build-bullet.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DHANDHOLD_FUZZ=ON -DHANDHOLD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" store_fuzz
corpus="$build/store_corpus"
mkdir -p "$corpus"
# Seeds: each reference file behind a configuration byte that can decode it.
for f in "$root"/tests/data/store/*.bin; do
  name="$(basename "$f" .bin)"
  for cfg in 0 1 3; do
    { printf "\\$(printf '%03o' "$cfg")"; cat "$f"; } >"$corpus/seed-$cfg-$name"
  done
done
exec "$build/fuzz/store_fuzz" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1
