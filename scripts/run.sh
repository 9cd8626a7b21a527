#!/usr/bin/env bash
# Builds the release engine and starts it; extra arguments go to the engine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(scripts/jobs.sh)" --target rilk
# The network in net/nn.bin is built in ("-use_hce" plays without it).
exec build/rilk "$@"
