#!/bin/sh
# Rewrites the grip levels and scene, then rebuilds every grip replay under assets/replays/
# from its plan by playing the level in-process, so the files follow any change to the levels,
# the climber or the engine. Then checks that the binary plays each one to its outcome.
#   tools/grip_levels/rebuild_replays.sh [BUILD_DIR]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build"}
python3 "$root/tools/grip_levels/make_assets.py"
cmake --build "$build" --target handhold handhold_grip_play_tests
HANDHOLD_UPDATE_REPLAYS=1 "$build/tests/handhold_grip_play_tests" --gtest_brief=1 \
  --gtest_filter='Levels/ReplayFiles.PlanGivesTheStoredReplayAndItsOutcome/*'
"$build/tests/handhold_grip_play_tests" --gtest_brief=1 --gtest_filter='Levels/ReplayFiles.*:Replays/QuickSwipes.*'
