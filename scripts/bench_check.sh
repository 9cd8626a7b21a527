#!/usr/bin/env bash
# Runs "-bench" with the network and with "-use_hce" (side by side, one thread
# each) and compares the node totals with tests/bench_nodes.txt.
#   scripts/bench_check.sh [path/to/rilk]
set -euo pipefail
cd "$(dirname "$0")/.."
engine=$(realpath "${1:-build/rilk}")
record=tests/bench_nodes.txt
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$out" && "$engine" -bench </dev/null >network.log 2>&1) &
nn=$!
(cd "$out" && "$engine" -use_hce -bench </dev/null >hce.log 2>&1) &
hce=$!
wait "$nn"
wait "$hce"
status=0
for kind in network hce; do
  want=$(awk -v k="$kind" '$1 == k { print $2 }' "$record")
  got=$(sed -n 's/.*nodes= \([0-9]*\),.*/\1/p' "$out/$kind.log" | tail -1)
  if [ "$got" = "$want" ]; then
    echo "bench $kind: $got nodes, as recorded"
  else
    echo "bench $kind: ${got:-no total} nodes, recorded $want (update $record if the search was meant to change)"
    status=1
  fi
done
exit "$status"
