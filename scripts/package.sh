#!/usr/bin/env bash
# Builds the release programs in build-release/ and packs them into a Debian
# package there: build-release/itemload_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset release
for deb in build-release/itemload_*.deb; do
    dpkg-deb --field "$deb" Package Version Depends Recommends
    echo "Install it with: sudo apt-get install ./$deb"
done
