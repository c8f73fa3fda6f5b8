#!/usr/bin/env bash
# The game's whole frame per physics step against raw Bullet stepping the same scene: the grip
# benchmark writes its mid-level scene as text, bench/bullet_scene_bench.cpp rebuilds it in
# Bullet alone; the two run in turns, each figure the best of its turns (the machine is
# shared: the best is the least disturbed). Target: the ratio at most 1.15.
#   bench/frame-vs-bullet.sh [BUILD_DIR] [TURNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
turns=${2:-5}
ninja -C "$build" handhold_grip_play_bench handhold_bullet_scene_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((t = 0; t < turns; ++t)); do
  HANDHOLD_BULLET_SCENE_OUT="$work/scene.txt" "$build/bench/handhold_grip_play_bench" \
    --benchmark_filter=MidLevelFramePerStep --benchmark_format=json >"$work/game.$t" 2>/dev/null
  HANDHOLD_BULLET_SCENE="$work/scene.txt" "$build/bench/handhold_bullet_scene_bench" \
    --benchmark_format=json >"$work/raw.$t" 2>/dev/null
done

python3 - "$work" "$turns" <<'PY'
import json, sys
work, turns = sys.argv[1], int(sys.argv[2])
def best(prefix, figure):
    values = []
    for t in range(turns):
        for b in json.load(open(f"{work}/{prefix}.{t}"))["benchmarks"]:
            if b.get("run_type") == "iteration":
                values.append(figure(b))
    return min(values)
game = best("game", lambda b: b["per_step"] * 1e6)
raw = best("raw", lambda b: b["real_time"])
print(f"game frame per physics step {game:.1f} us, raw Bullet step {raw:.1f} us, "
      f"ratio {game / raw:.2f} (target 1.15)")
PY
