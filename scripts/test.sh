#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests (warnings as errors), runs every
# test, then runs the tests again under the address and undefined-behaviour sanitizers, and
# a short fuzz run of the save decoder; last, the browser build, the one step that needs the
# package network (HANDHOLD_WEB=0 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build-bullet.sh  # Bullet from Debian's source, as the browser build has it (cached)
./scripts/check-includes.py  # no include points up the layers (docs/architecture.md)
./scripts/check-format.sh    # the sources follow .clang-format
./scripts/check-file-sizes.py  # no file too long to read, an index atop each long one

jobs=$(nproc)
cmake -S . -B build -G Ninja -DHANDHOLD_WERROR=ON >/dev/null
ninja -C build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

if [[ ${HANDHOLD_QUICK:-0} != 1 ]]; then
  cmake -S . -B build-asan -G Ninja -DHANDHOLD_WERROR=ON -DHANDHOLD_SANITIZE=ON \
    -DHANDHOLD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
  ninja -C build-asan -j "$jobs"
  # Mesa's own leaks are not ours.
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs")
  if [[ -x scripts/fuzz.sh ]]; then ./scripts/fuzz.sh 30; fi
fi

# The browser build, played in headless chromium (its libraries are built once and cached).
if [[ ${HANDHOLD_WEB:-1} != 0 ]]; then
  ./scripts/build-web.sh
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null &&
    HANDHOLD_NATIVE="$PWD/../../build/handhold" npm test --silent)
fi
