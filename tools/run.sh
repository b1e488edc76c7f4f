#!/usr/bin/env bash
# Installs what is missing, builds the game with the tools and sample data it needs (not the
# tests and benchmarks), and starts the game.
# Extra arguments go to the program (for example: tools/run.sh -player Ann).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target torvane setup sample_data
exec build/release/app/torvane "$@"
