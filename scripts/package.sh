#!/usr/bin/env bash
# Builds the release programs in build-release/, packs them into a Debian package
# there, build-release/itemload_<version>_<arch>.deb, and checks it with lintian:
# any tag it gives, down to the pedantic ones, fails. With --with-tests (as CI
# runs it) the same optimised build also builds its tests and passes them all
# before anything is packed; the package holds the programs alone either way.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=OFF
case "${1:-}" in
    "") ;;
    --with-tests) tests=ON ;;
    *) echo "usage: scripts/package.sh [--with-tests]" >&2; exit 2 ;;
esac
if [ "$tests" = ON ]; then
    scripts/install-deps.sh package test
else
    scripts/install-deps.sh package
fi
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
cmake --preset release -DITEMLOAD_BUILD_TESTS=$tests ${ITEMLOAD_WERROR:+-DITEMLOAD_WERROR=$ITEMLOAD_WERROR}
cmake --build --preset release
if [ "$tests" = ON ]; then
    ctest --test-dir build-release --output-on-failure
fi
cpack --preset release
for deb in build-release/itemload_*.deb; do
    dpkg-deb --field "$deb" Package Version Depends Recommends
    echo "lintian --display-info --pedantic $deb:"
    lintian --display-info --pedantic --fail-on error,warning,info,pedantic "$deb"
    echo "  no tags. Install it with: sudo apt-get install ./$deb"
done
