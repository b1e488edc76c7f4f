#!/usr/bin/env bash
# Installs what is missing, builds the game and the sample data, and starts the game.
# Extra arguments go to the program (for example: tools/run.sh -player Ann).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/app/torvane "$@"
