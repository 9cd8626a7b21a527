#!/usr/bin/env bash
# Opt-in: builds and runs the test suite under a sanitizer.
#   scripts/sanitize.sh        AddressSanitizer + UndefinedBehaviorSanitizer (build-asan)
#   scripts/sanitize.sh tsan   ThreadSanitizer (build-tsan)
#   scripts/sanitize.sh KIND REGEX   only the tests whose names match REGEX (ctest -R)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
kind=${1:-asan}
only=${2:-}
if [ "$kind" = tsan ]; then dir=build-tsan; flag=-DRILK_TSAN=ON; else dir=build-asan; flag=-DRILK_SANITIZE=ON; fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug "$flag" >/dev/null
cmake --build "$dir" -j"$(scripts/jobs.sh)"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cd "$dir"
ctest --output-on-failure -j"$(../scripts/jobs.sh)" ${only:+-R "$only"}
