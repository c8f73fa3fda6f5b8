#!/usr/bin/env bash
# Installs what is missing, builds the game and the save tool, and starts the game. Extra
# arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build-bullet.sh
cmake -S . -B build -G Ninja >/dev/null
ninja -C build handhold handhold-save
# A window needs a display; without one SDL would fall back to drawing off screen, unseen.
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${SDL_VIDEODRIVER:-} && " $* " != *" --headless "* ]]; then
  echo "play.sh: no display to show the game on (DISPLAY is not set): run it on a desktop, or under xvfb-run -a ./scripts/play.sh, or add --headless" >&2
  exit 1
fi
exec ./build/handhold "$@"
