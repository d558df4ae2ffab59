#!/usr/bin/env bash
# Builds the tool and its database generator (nothing else) and starts the tool
# in ./demo on a demo db1.mdb of ITEMLOAD_DEMO_ROWS items (10000 unless set),
# made by the generator when there is none yet. The build's output goes to
# build/start.log; on failure its end is shown. It installs only what building
# and running these two need: no test tools, no database server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

mkdir -p build
log=build/start.log
: >"$log"
failed() {
    echo
    echo "$1 failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
}
programs=(build/bin/itemload build/bin/itemload-gendb)
stamps() { stat -c %y "${programs[@]}" 2>/dev/null || true; }

if [ ! -f build/CMakeCache.txt ]; then
    echo "Configuring build/ ..."
    # The tests need GoogleTest, which only scripts/test.sh installs; it turns them on.
    tests=OFF
    if [ "$(dpkg-query -W -f='${db:Status-Status}' libgtest-dev 2>/dev/null)" = installed ]; then tests=ON; fi
    cmake --preset dev -DITEMLOAD_BUILD_TESTS=$tests >>"$log" 2>&1 || failed "Configuring"
fi
before="$(stamps)"
started=$SECONDS
# Progress on one line: the build tool's "[ 42%]" or "[12/80]" counters.
progress() {
    local line shown=""
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        if [[ -t 1 && "$line" =~ ^\[\ *([0-9]+%|[0-9]+/[0-9]+)\] && "${BASH_REMATCH[1]}" != "$shown" ]]; then
            shown="${BASH_REMATCH[1]}"
            printf '\rBuilding itemload and itemload-gendb ... %s ' "$shown"
        fi
    done
}
set +e
cmake --build build --target itemload itemload-gendb -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" 2>&1 | progress
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || failed "Building"
if [ "$(stamps)" = "$before" ]; then
    echo "itemload and itemload-gendb are up to date: nothing to build."
else
    if [ -t 1 ]; then printf '\r\033[K'; fi
    echo "Built itemload and itemload-gendb in $((SECONDS - started)) s."
fi

mkdir -p demo
if [ ! -f demo/db1.mdb ]; then
    build/bin/itemload-gendb --rows "${ITEMLOAD_DEMO_ROWS:-10000}" demo/db1.mdb
fi
cd demo
exec ../build/bin/itemload
