#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and its tools need.
# Idempotent: prints nothing and installs nothing when every package is there.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++ clang clang-format libclang-rt-14-dev
  libsdl2-dev libgles-dev libegl-dev xvfb xauth libstb-dev fonts-dejavu-core
  libssl-dev zlib1g-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
