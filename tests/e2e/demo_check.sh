#!/usr/bin/env bash
# End to end: scripts/demo.sh with the programs of this build tree must scan
# rigsim (not the simulation) for all 90 slots and show the whole grid.
#   demo_check.sh SOURCE_DIR BIN_DIR
set -u
source_dir=$1 bin=$2
work=$(mktemp -d /tmp/beacons-demo-check-XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    echo "--- demo output"
    cat "$work/out.txt"
    exit 1
}

BEACONS_DEMO_DIR=$work/demo bash "$source_dir/scripts/demo.sh" --bin "$bin" >"$work/out.txt" 2>&1 ||
    fail "demo.sh ended with status $?"

result=$work/demo/A/BEACON.TXT
[ -f "$result" ] || fail "no result file"
lines=$(grep -c 'S-Meter S/N:' "$result")
[ "$lines" -eq 90 ] || fail "$lines result lines instead of 90"
# rigsim answered: ten signal queries and one noise query in every slot.
queries=$(grep -c $'\tSM;\t' "$work/demo/rigsim.log")
[ "$queries" -eq 990 ] || fail "rigsim saw $queries S-meter queries instead of 990"
# The simulation reads 15/05 everywhere; rigsim's beacons come and go.
distinct=$(grep -o 'S/N: [0-9-]*/[0-9-]*' "$result" | sort -u | wc -l)
[ "$distinct" -gt 10 ] || fail "only $distinct different readings: not rigsim's"
grep -q '90 of 90 entries read' "$work/out.txt" || fail "beaconview did not show the whole grid"
grep -q '^ YV5B ' "$work/out.txt" || fail "the grid lacks the last beacon"
if [ "${BEACONS_DEMO_AUDIO:-1}" != 0 ]; then
    # rigsim's audio was heard: the grid marks the cells, a third of the
    # paths closed and the rest open.
    grep -q '^ Audio: 0-4 heard' "$work/out.txt" || fail "the grid shows no audio marks"
    heard=$(grep -oE '[0-9-]{2}/[0-9-]{2} [0-4]' "$work/out.txt" | wc -l)
    absent=$(grep -oE '[0-9-]{2}/[0-9-]{2} x' "$work/out.txt" | wc -l)
    [ "$heard" -ge 30 ] && [ "$absent" -ge 10 ] ||
        fail "$heard cells heard and $absent not heard: the audio was not followed"
fi
echo "demo: 90 slots against rigsim, $distinct different readings, grid shown${heard:+, $heard cells heard}"
