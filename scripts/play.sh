#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build-bullet.sh
cmake -S . -B build -G Ninja >/dev/null
ninja -C build handhold
exec ./build/handhold "$@"
