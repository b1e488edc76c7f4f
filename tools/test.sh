#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# Usage: tools/test.sh [preset]   (default: asan, the sanitizer build that CI uses; or dev, release,
#                                  clang: the dev build made by Clang)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-asan}
tools/install-deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" --output-on-failure
