#!/usr/bin/env bash
# Applies one-line mutants to the source, one at a time, and tells which the
# tests kill. Slow: not part of CI; run it on what you change.
#
#   scripts/mutants.sh [--build DIR] [-L LABEL] [-R REGEX] [--timeout SECONDS]
#                      [--target TARGET]... [-j N] [--first] [--list] [TABLE.tsv...]
#
# A table row is  file<TAB>exact text<TAB>replacement<TAB>note  (file relative
# to the repository's top; \t and \n in the texts stand for a tab and a line
# break, \\ for a backslash). The exact text must occur exactly once in the
# file, else the row is reported stale and not run. A note starting with
# "equivalent" marks a change that no test can tell apart; it is not run.
# Lines starting with # and empty lines are ignored.
#
# -L and -R choose the tests as for ctest; --timeout bounds each test (60 s);
# --first stops a mutant's run at its first failing test (faster, names fewer
# tests); --target builds only that target for each mutant (the test programs
# that matter, which is much faster; the others keep the unchanged code);
# --list only checks the tables and says what would run.
#
# A mutant whose build fails counts as not compiled, neither killed nor
# survived. The file is always put back, also on an error or Ctrl-C.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=build
label=
regex=
timeout=60
jobs=6
list_only=0
first=0
tables=()
targets=()

usage() {
    sed -n '5,7p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}

while (($#)); do
    case $1 in
    --build) build=${2:?--build needs a folder}; shift 2 ;;
    -L) label=${2:?-L needs a label}; shift 2 ;;
    -R) regex=${2:?-R needs a regex}; shift 2 ;;
    --timeout) timeout=${2:?--timeout needs seconds}; shift 2 ;;
    -j) jobs=${2:?-j needs a number}; shift 2 ;;
    --list) list_only=1; shift ;;
    --first) first=1; shift ;;
    --target) targets+=(--target "${2:?--target needs a target}"); shift 2 ;;
    -h | --help) usage ;;
    -*) echo "mutants.sh: unknown option '$1'" >&2; usage ;;
    *) tables+=("$1"); shift ;;
    esac
done

cd "$top"
[[ $build = /* ]] || build=$top/$build
if ((${#tables[@]} == 0)); then
    shopt -s nullglob
    tables=(tests/mutants/*.tsv)
    shopt -u nullglob
fi
if ((${#tables[@]} == 0)); then
    echo "mutants.sh: no tables in tests/mutants/" >&2
    exit 2
fi
if ((!list_only)) && [[ ! -f $build/CMakeCache.txt ]]; then
    echo "mutants.sh: '$build' is not a configured build folder" >&2
    exit 2
fi

work=$(mktemp -d)
saved_file=
saved_copy=

restore() {
    if [[ -n $saved_file ]]; then
        # cp keeps the file's inode and mode; touch makes the rebuild see it.
        cp "$saved_copy" "$saved_file"
        touch "$saved_file"
        saved_file=
    fi
}
finish() {
    restore
    rm -rf "$work"
}
trap finish EXIT
trap 'restore; exit 130' INT
trap 'restore; exit 143' TERM

# Rows are decoded and checked by python: exact byte matching, counted once.
decode_rows() {
    python3 - "$@" <<'EOF'
import sys, os
def unescape(s):
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c == '\\' and i + 1 < len(s):
            n = s[i + 1]
            if n in 'tn\\':
                out.append({'t': '\t', 'n': '\n', '\\': '\\'}[n]); i += 2; continue
        out.append(c); i += 1
    return ''.join(out)
for table in sys.argv[1:]:
    with open(table, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            parts = line.split('\t')
            where = f'{table}:{number}'
            if len(parts) < 3:
                print('\x1f'.join(['bad', where, '', '', 'fewer than three fields']))
                continue
            path, old, new = parts[0], unescape(parts[1]), unescape(parts[2])
            note = parts[3] if len(parts) > 3 else ''
            if not os.path.isfile(path):
                state = 'stale'; why = 'no such file'
            else:
                count = open(path, encoding='utf-8').read().count(old)
                if note.lower().startswith('equivalent'):
                    state, why = 'equivalent', note
                elif count != 1:
                    state, why = 'stale', f'text occurs {count} times'
                elif old == new:
                    state, why = 'bad', 'replacement equals text'
                else:
                    state, why = 'run', note
            print('\x1f'.join([state, where, path, str(number), why]))
EOF
}

apply_row() { # table line: replaces the row's text in its file, once
    python3 - "$1" "$2" <<'EOF'
import sys
def unescape(s):
    out, i = [], 0
    while i < len(s):
        c = s[i]
        if c == '\\' and i + 1 < len(s):
            n = s[i + 1]
            if n in 'tn\\':
                out.append({'t': '\t', 'n': '\n', '\\': '\\'}[n]); i += 2; continue
        out.append(c); i += 1
    return ''.join(out)
table, number = sys.argv[1], int(sys.argv[2])
line = open(table, encoding='utf-8').read().split('\n')[number - 1]
path, old, new = line.split('\t')[:3]
old, new = unescape(old), unescape(new)
text = open(path, encoding='utf-8').read()
assert text.count(old) == 1
with open(path, 'w', encoding='utf-8') as f:
    f.write(text.replace(old, new, 1))
EOF
}

ctest_args=(--test-dir "$build" -j "$jobs" --timeout "$timeout")
((first)) && ctest_args+=(--stop-on-failure)
[[ -n $label ]] && ctest_args+=(-L "$label")
[[ -n $regex ]] && ctest_args+=(-R "$regex")

killed=0 survived=0 uncompiled=0 stale=0 equivalent=0
survivors=()

mapfile -t rows < <(decode_rows "${tables[@]}")

if ((!list_only)); then
    echo "mutants.sh: building the unchanged tree first"
    if ! cmake --build "$build" -j "$jobs" >"$work/build.log" 2>&1; then
        tail -n 30 "$work/build.log" >&2
        echo "mutants.sh: the unchanged tree does not build" >&2
        exit 1
    fi
    # A test that fails without any mutant would count every mutant as killed.
    echo "mutants.sh: running the chosen tests on the unchanged tree"
    if ! ctest "${ctest_args[@]}" >"$work/base.log" 2>&1; then
        grep -E '^[[:space:]]*[0-9]+ - ' "$work/base.log" >&2 || tail -n 20 "$work/base.log" >&2
        echo "mutants.sh: these tests fail on the unchanged tree; mend them, or leave them out with -R, first" >&2
        exit 1
    fi
fi

for row in "${rows[@]}"; do
    IFS=$'\x1f' read -r state where path number why <<<"$row"
    case $state in
    bad) echo "BAD        $where: $why"; stale=$((stale + 1)); continue ;;
    stale) echo "STALE      $where: $path: $why"; stale=$((stale + 1)); continue ;;
    equivalent) echo "EQUIVALENT $where: $why"; equivalent=$((equivalent + 1)); continue ;;
    esac
    if ((list_only)); then
        echo "TO RUN     $where: $path"
        continue
    fi
    table=${where%:*}
    saved_copy=$work/original
    cp -p "$path" "$saved_copy"
    saved_file=$path
    apply_row "$table" "$number"
    if ! cmake --build "$build" -j "$jobs" "${targets[@]}" >"$work/build.log" 2>&1; then
        echo "NOT BUILT  $where: $path: $(grep -m1 -E 'error|Error' "$work/build.log" | cut -c1-160)"
        uncompiled=$((uncompiled + 1))
        restore
        continue
    fi
    if ctest "${ctest_args[@]}" >"$work/test.log" 2>&1; then
        echo "SURVIVED   $where: $path${why:+ ($why)}"
        survived=$((survived + 1))
        survivors+=("$where")
    else
        failing=$(sed -n '/tests FAILED:/,$p' "$work/test.log" |
            sed -n 's/^[[:space:]]*[0-9][0-9]* - \([^ ]*\) .*/\1/p' | tr '\n' ' ')
        echo "KILLED     $where: $path by ${failing:-the test run}"
        killed=$((killed + 1))
    fi
    restore
done

if ((!list_only)); then
    # Rebuild the restored tree, so the build folder matches the source again.
    cmake --build "$build" -j "$jobs" >"$work/build.log" 2>&1 || true
fi

run=$((killed + survived))
rate=-
((run > 0)) && rate=$((100 * killed / run))%
echo "mutants: $killed killed, $survived survived, $uncompiled not built, $equivalent equivalent, $stale stale; kill rate $rate"
((survived == 0))
