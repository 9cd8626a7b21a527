#!/usr/bin/env bash
# Adds up the "X against Y: wins W, losses L, draws D" lines of match harness
# outputs (one file per shard, or standard input) and prints the first
# engine's Elo difference with its 95% interval.
#   scripts/elo.sh shard1.log shard2.log ...
set -euo pipefail
cat "$@" | awk '
  / against .*: wins [0-9]+, losses [0-9]+, draws [0-9]+/ {
    line = $0
    sub(/.*: wins /, "", line)
    split(line, f, /[^0-9]+/)
    w += f[1]; l += f[2]; d += f[3]
  }
  function elo(x) {
    if (x < 1e-6) x = 1e-6
    if (x > 1 - 1e-6) x = 1 - 1e-6
    return -400 * log(1 / x - 1) / log(10)
  }
  END {
    n = w + l + d
    if (n == 0) { print "no match results found"; exit 1 }
    s = (w + d / 2) / n
    var = (w * (1 - s) ^ 2 + l * s ^ 2 + d * (0.5 - s) ^ 2) / n
    m = 1.959964 * sqrt(var / n)
    lo = elo(s - m); hi = elo(s + m)
    printf "games %d: wins %d, losses %d, draws %d, score %.1f%%\n", n, w, l, d, 100 * s
    printf "Elo %+.1f +/- %.1f (95%%: %+.1f .. %+.1f)\n", elo(s), (hi - lo) / 2, lo, hi
  }'
