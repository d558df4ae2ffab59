#!/usr/bin/env bash
# Installs the Debian 12 packages that a command of the project needs, and only
# those; does nothing when they are all there. With no group: what building and
# running itemload and itemload-gendb need (scripts/start.sh). Groups add:
#   test     what the tests need besides: GoogleTest, help2man, the PostgreSQL and
#            MariaDB servers and their ODBC drivers, the desktop file checkers
#   fuzz     clang and its libFuzzer runtime, for the packet fuzzer
#   package  the Debian package build, its manual pages and lintian
#   dev      clang-format and clang-tidy
#   ci       all of them
# A server package is installed without a server of its own running: PostgreSQL
# creates no default cluster, MariaDB's service is neither started nor enabled at
# boot. The tests start private servers.
set -euo pipefail

base=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev
    libsqlite3-dev libpq-dev libmariadb-dev unixodbc-dev
    fonts-noto-cjk fonts-dejavu-core
)
test_packages=(
    libgtest-dev help2man
    postgresql-15 mariadb-server odbc-mariadb odbc-postgresql libsqliteodbc openssl
    desktop-file-utils appstream
)
fuzz_packages=(clang libclang-rt-14-dev llvm)
package_packages=(dpkg-dev file help2man lintian desktop-file-utils appstream)
dev_packages=(clang-format clang-tidy git)

packages=("${base[@]}")
purpose="to build and run itemload and itemload-gendb"
for group in "$@"; do
    case "$group" in
        test) packages+=("${test_packages[@]}") purpose+=", to run the tests" ;;
        fuzz) packages+=("${fuzz_packages[@]}") purpose+=", to fuzz the packet reader" ;;
        package) packages+=("${package_packages[@]}") purpose+=", to build and check the Debian package" ;;
        dev) packages+=("${dev_packages[@]}") purpose+=", to format and check the code" ;;
        ci)
            packages+=("${test_packages[@]}" "${fuzz_packages[@]}" "${package_packages[@]}" "${dev_packages[@]}")
            purpose+=", to run everything CI runs"
            ;;
        *) echo "install-deps.sh: unknown group '$group' (test, fuzz, package, dev, ci)" >&2; exit 2 ;;
    esac
done

installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]; }
missing=()
for package in $(printf '%s\n' "${packages[@]}" | sort -u); do
    installed "$package" || missing+=("$package")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

count="${#missing[@]} Debian package"
[ "${#missing[@]}" -eq 1 ] || count+="s"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "install-deps.sh: $count missing and sudo is not installed;" \
             "install them as root: su -c '$0 $*'" >&2
        exit 1
    fi
    as_root=(sudo)
fi
echo "Installing $count $purpose${as_root:+ (sudo asks for your password)}: ${missing[*]}"

# The server packages would start a server on the standard port and at every boot:
# PostgreSQL is kept from creating its default cluster (its createcluster.d), and
# MariaDB from starting during the install (policy-rc.d) and at boot (disabled).
cleanup=()
undo() { [ "${#cleanup[@]}" -eq 0 ] || "${as_root[@]}" rm -f "${cleanup[@]}"; }
trap undo EXIT
if [[ " ${missing[*]} " == *" postgresql-15 "* ]]; then
    dropin=/etc/postgresql-common/createcluster.d/itemload-no-main-cluster.conf
    "${as_root[@]}" mkdir -p "$(dirname "$dropin")"
    echo "create_main_cluster = false" | "${as_root[@]}" tee "$dropin" >/dev/null
    cleanup+=("$dropin")
fi
new_mariadb=false
if [[ " ${missing[*]} " == *" mariadb-server "* ]]; then
    new_mariadb=true
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        printf '#!/bin/sh\ncase "$1" in mariadb* | mysql*) exit 101 ;; esac\nexit 0\n' \
            | "${as_root[@]}" tee /usr/sbin/policy-rc.d >/dev/null
        "${as_root[@]}" chmod 0755 /usr/sbin/policy-rc.d
        cleanup+=(/usr/sbin/policy-rc.d)
    fi
fi

"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

if $new_mariadb && command -v systemctl >/dev/null; then
    "${as_root[@]}" systemctl disable --quiet mariadb.service 2>/dev/null || true
fi
