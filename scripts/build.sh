#!/usr/bin/env bash
# Configures and builds everything into ./build (release with debug info).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --preset dev
cmake --build --preset dev
