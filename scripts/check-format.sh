#!/usr/bin/env bash
# The C and C++ sources follow .clang-format (Debian's clang-format 14). The include-layer sample
# tree under tests/data is data: its line numbers are what its test expects.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' ':!:tests/data/**')
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files follow .clang-format"
