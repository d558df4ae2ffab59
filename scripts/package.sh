#!/usr/bin/env bash
# Builds the release programs in build-release/, packs them into a Debian package
# there, build-release/itemload_<version>_<arch>.deb, and checks it with lintian:
# any tag it gives, down to the pedantic ones, fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --preset release ${ITEMLOAD_WERROR:+-DITEMLOAD_WERROR=$ITEMLOAD_WERROR}
cmake --build --preset release
cpack --preset release
for deb in build-release/itemload_*.deb; do
    dpkg-deb --field "$deb" Package Version Depends Recommends
    echo "lintian --display-info --pedantic $deb:"
    lintian --display-info --pedantic --fail-on error,warning,info,pedantic "$deb"
    echo "  no tags. Install it with: sudo apt-get install ./$deb"
done
