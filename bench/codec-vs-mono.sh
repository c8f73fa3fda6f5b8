#!/usr/bin/env bash
# The codec against Mono, side by side: bench/mono/CodecBench.cs (BinaryFormatter, with Mono's
# GZipStream and AES on the same layers) and handhold_codec_bench on the same values, in turns,
# each figure the best of its turns and repetitions (the machine is shared: the best is the
# least disturbed). Prints each path's and value's encode and decode times
# and how many times faster the codec is. Installs Mono from Debian's packages when missing.
#   bench/codec-vs-mono.sh [BUILD_DIR] [TURNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
turns=${2:-3}

if ! command -v mcs >/dev/null || ! command -v mono >/dev/null; then
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends mono-mcs mono-runtime \
    libmono-system-core4.0-cil >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mcs -out:"$work/codec-bench.exe" bench/mono/CodecBench.cs >/dev/null
ninja -C "$build" handhold_codec_bench >/dev/null

for ((t = 0; t < turns; ++t)); do
  mono "$work/codec-bench.exe" >"$work/mono.$t"
  "$build/bench/handhold_codec_bench" --benchmark_min_time=0.05 --benchmark_repetitions=7 \
    --benchmark_format=json \
    >"$work/ours.$t" 2>/dev/null
done

python3 - "$work" "$turns" <<'PY'
import json, sys
work, turns = sys.argv[1], int(sys.argv[2])
mono, ours = {}, {}
for t in range(turns):
    for line in open(f"{work}/mono.{t}"):
        path, value, enc, dec = line.split()
        for op, ns in (("encode", enc), ("decode", dec)):
            key = (path, value, op)
            mono[key] = min(mono.get(key, 1e18), float(ns))
    for b in json.load(open(f"{work}/ours.{t}"))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        _, path, value, op = b["run_name"].split("/")
        ns = b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        key = (path, value, op)
        ours[key] = min(ours.get(key, 1e18), ns)
print(f"{'path':9} {'value':10} {'op':6} {'mono ns':>9} {'ours ns':>9} {'x':>6}")
worst = {}
for key in sorted(mono, key=lambda k: (k[0], k[2], k[1])):
    if key not in ours:
        continue
    x = mono[key] / ours[key]
    w = (key[0], key[2])
    worst[w] = min(worst.get(w, 1e18), x)
    print(f"{key[0]:9} {key[1]:10} {key[2]:6} {mono[key]:9.1f} {ours[key]:9.1f} {x:6.1f}")
print()
for (path, op), x in sorted(worst.items()):
    print(f"{path:9} {op:6} lowest ratio {x:5.1f}x {'(target 20x met)' if x >= 20 else '(below 20x)'}")
PY
