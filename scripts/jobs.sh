#!/usr/bin/env bash
# Prints the number of parallel build jobs: the cores, at most 4 (shared machines).
n=$(nproc 2>/dev/null || echo 2)
[ "$n" -gt 4 ] && n=4
echo "$n"
