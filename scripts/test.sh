#!/usr/bin/env bash
# Builds everything and runs the whole default test suite; extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(scripts/jobs.sh)"
cd build
ctest --output-on-failure -j"$(../scripts/jobs.sh)" "$@"
