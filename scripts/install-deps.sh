#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12; does nothing
# when every package is there already. Extra groups by name:
#   fuzz     clang and its libFuzzer runtime, for the packet fuzzer
#   package  the Debian package build and the desktop and AppStream file checkers
#   ci       everything CI runs: fuzz and package
set -euo pipefail
packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libqt6svg6
    qt6-charts-dev libqt6opengl6-dev qt6-svg-dev help2man
    libsqlite3-dev sqlite3
    libpq-dev postgresql
    libgtest-dev googletest
    fonts-noto-cjk fonts-dejavu-core
)
fuzz_packages=(clang libclang-rt-14-dev llvm)
package_packages=(appstream desktop-file-utils dpkg-dev file)
for group in "$@"; do
    case "$group" in
        fuzz) packages+=("${fuzz_packages[@]}") ;;
        package) packages+=("${package_packages[@]}") ;;
        ci) packages+=("${fuzz_packages[@]}" "${package_packages[@]}") ;;
        *) echo "install-deps.sh: unknown group '$group' (fuzz, package, ci)" >&2; exit 2 ;;
    esac
done
if dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | grep -qv '^install ok installed$' \
    || [ "$(dpkg-query -W -f='${Status}\n' "${packages[@]}" 2>/dev/null | wc -l)" -ne "${#packages[@]}" ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${packages[@]}"
fi
