#!/usr/bin/env bash
# Builds the packet fuzzer with clang (build-fuzz/) and runs it on the seed
# corpus in fuzz/corpus for the given number of seconds (default 60). New inputs
# go to build-fuzz/corpus, never into the repository. A crash fails the run and
# shows the input that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/install-deps.sh fuzz
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --preset fuzz ${ITEMLOAD_WERROR:+-DITEMLOAD_WERROR=$ITEMLOAD_WERROR} >/dev/null
cmake --build --preset fuzz

mkdir -p build-fuzz/corpus
rm -rf build-fuzz/crashes
mkdir -p build-fuzz/crashes
log=build-fuzz/fuzz.log
echo "Fuzzing the packet reader for ${seconds} s (log: $log)"
status=0
build-fuzz/bin/itemload-fuzz-packet -max_total_time="$seconds" -print_final_stats=1 -print_coverage=1 \
    -artifact_prefix=build-fuzz/crashes/ build-fuzz/corpus fuzz/corpus >"$log" 2>&1 || status=$?

grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" || true
grep -E '^stat::' "$log" || true
echo "Functions of the packet reader and the record store reached (edges covered/all):"
grep -E '^COVERED_FUNC: .*/platform/dataset/(PacketReader|RecordStore|ClientDataSet)\.cpp' "$log" \
    | sed -E 's/^COVERED_FUNC: hits: [0-9]+ edges: ([0-9]+\/[0-9]+) (.*) [^ ]*\/([^/]+:[0-9]+)$/  \1  \3  \2/' \
    | cut -c1-140 || true

if [ "$status" -ne 0 ]; then
    echo "The fuzzer failed (exit $status). Its report:"
    grep -v -E '^(COVERED_FUNC|UNCOVERED_FUNC|  UNCOVERED_PC|#[0-9]+[[:space:]]+(NEW|REDUCE|pulse))' "$log" | tail -60
    for input in build-fuzz/crashes/*; do
        [ -f "$input" ] || continue
        echo "Input $input ($(stat -c %s "$input") bytes):"
        od -A x -t x1z -v "$input" | head -200
    done
    exit 1
fi
