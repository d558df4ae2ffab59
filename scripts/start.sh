#!/usr/bin/env bash
# Builds the tool and starts it in ./demo on a demo db1.mdb, made by the
# project's generator when there is none yet.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
mkdir -p demo
if [ ! -f demo/db1.mdb ]; then
    build/bin/itemload-gendb --rows "${ITEMLOAD_DEMO_ROWS:-10000}" demo/db1.mdb
fi
cd demo
exec ../build/bin/itemload
