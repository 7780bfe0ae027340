#!/usr/bin/env bash
# The system's job in about a minute: a whole scan (5 bands x 18 beacons)
# of the real scanner against rigsim, both at twenty times the speed under
# libfaketime, rigsim's receiver audio heard through a FIFO, then
# beaconview's grid of the result file with what the audio heard.
#
#   bash scripts/demo.sh              builds build/run-tree first
#   bash scripts/demo.sh --bin DIR    uses the programs already built in DIR
#
# BEACONS_BUILD_DIR: build this existing tree instead of build/run-tree.
# BEACONS_DEMO_DIR: the demo's drives and logs, instead of build/demo
#                   (emptied first).
# BEACONS_DEMO_AUDIO=0: the S-meter alone, no audio (a sanitizer build's
#                   detector is too slow for twenty times real time).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = --bin ]; then
    [ $# -eq 2 ] || { echo "usage: $0 [--bin DIR]" >&2; exit 2; }
    bin=$2
else
    [ $# -eq 0 ] || { echo "usage: $0 [--bin DIR]" >&2; exit 2; }
    bash scripts/deps.sh
    if [ -n "${BEACONS_BUILD_DIR:-}" ]; then
        tree=$BEACONS_BUILD_DIR
        cmake --build "$tree" -j"${JOBS:-$(nproc)}" >/dev/null
    else
        tree=build/run-tree
        bash scripts/build.sh "$tree"
    fi
    bin=$tree/bin
fi
bin=$(cd "$bin" && pwd)
for program in beacons rigsim beaconview; do
    [ -x "$bin/$program" ] || { echo "demo.sh: $bin/$program is missing" >&2; exit 1; }
done

work=${BEACONS_DEMO_DIR:-$PWD/build/demo}
rm -rf "$work"
mkdir -p "$work/A" "$work/C"
work=$(cd "$work" && pwd)
# The distribution floppy in A:; its default parameter file on C:, with the
# serial port set from the simulation ("3") to COM1, where rigsim answers.
cp -f "$bin/../share/beacons/"* "$work/A/"
awk 'NR == 24 { $0 = "\"1\"\r" } { print }' "$work/A/BEACON.PAR" >"$work/C/BEACON.PAR"

# Three faked seconds before a whole third minute: the countdown is short.
start="$(date -u +%F) 11:59:57"
speed=20
# The scan's history beside its drives, not in the user's own.
export BEACONS_HISTORY=$work/history.sqlite
# rigsim's receiver audio, read by the scanner from a FIFO: every path open
# or closed, so the grid's heard and not-heard marks are plain to see.
rigsim_options=()
if [ "${BEACONS_DEMO_AUDIO:-1}" != 0 ]; then
    mkfifo "$work/audio.fifo"
    export BEACONS_AUDIO="|cat $work/audio.fifo"
    rigsim_options=(--clear-paths --audio "$work/audio.fifo" --audio-log "$work/audio.log")
fi
echo "== a whole scan against rigsim, $speed times faster than real time"
if [ -t 1 ]; then
    status=0
    bash tests/support/run_faked_scan.sh --on-terminal "$bin" "$work" "$start" "$speed" \
        "${rigsim_options[@]}" || status=$?
else
    bash tests/support/run_faked_scan.sh --to-files "$bin" "$work" "$start" "$speed" \
        "${rigsim_options[@]}"
    cat "$work/screen.txt"
    cat "$work/err.txt" >&2
    status=$(cat "$work/status")
fi
if [ "$status" -ne 0 ]; then
    echo "demo.sh: the scan ended with status $status (rigsim's log: $work/rigsim.log)" >&2
    exit 1
fi

echo
echo "== the result file a:\\BEACON.TXT as beaconview shows it"
BEACONS_A=$work/A "$bin/beaconview"
echo
echo "Result file: $work/A/BEACON.TXT; what rigsim was sent: $work/rigsim.log"
