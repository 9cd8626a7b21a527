#!/usr/bin/env bash
# Builds the release engine and starts it; extra arguments go to the engine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target rilk
exec build/rilk "$@"
