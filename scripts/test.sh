#!/usr/bin/env bash
# Builds everything and runs the whole default test suite; extra arguments go to ctest.
# With CI=true (as .ci/run sets it) compiler warnings fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DRILK_WERROR="$werror" >/dev/null
cmake --build build -j"$(scripts/jobs.sh)"
cd build
ctest --output-on-failure -j"$(../scripts/jobs.sh)" "$@"
