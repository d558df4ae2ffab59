#!/usr/bin/env bash
# Builds everything and runs all tests (the window tests on Qt's offscreen
# platform) in build/. `scripts/test.sh asan` does the same in build-asan/ with
# the address and undefined-behaviour sanitizers: leaks and undefined behaviour
# fail the test that causes them.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
case "$preset" in
    dev | asan) ;;
    *) echo "usage: scripts/test.sh [asan]" >&2; exit 2 ;;
esac
scripts/install-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset "$preset"
