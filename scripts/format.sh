#!/usr/bin/env bash
# Formats every tracked C++ file in place with the tree's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r clang-format -i --style=file
