#!/usr/bin/env bash
# Builds and runs every benchmark in a throw-away session; each prints its ratio to a baseline.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
export VISTREL_BIN_DIR="$PWD/build/bin"
for bench in build/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    scripts/test-env.sh "$bench"
done
