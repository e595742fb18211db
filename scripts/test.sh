#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite in a throw-away session.
# Extra arguments go to ctest (for example: scripts/test.sh -R servicecall).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
scripts/test-env.sh ctest --test-dir build --output-on-failure --parallel 2 "$@"
