#!/usr/bin/env bash
# Builds everything and runs all tests (the window tests on Qt's offscreen
# platform) in build/. `scripts/test.sh asan` does the same in build-asan/ with
# the address and undefined-behaviour sanitizers: leaks and undefined behaviour
# fail the test that causes them. A test whose tool is missing is reported as
# skipped, with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
case "$preset" in
    dev | asan) ;;
    *) echo "usage: scripts/test.sh [asan]" >&2; exit 2 ;;
esac
scripts/install-deps.sh test
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
# ITEMLOAD_WERROR=ON (as CI sets it) makes every compiler warning an error.
cmake --preset "$preset" -DITEMLOAD_BUILD_TESTS=ON ${ITEMLOAD_WERROR:+-DITEMLOAD_WERROR=$ITEMLOAD_WERROR}
cmake --build --preset "$preset"
ctest --preset "$preset"
