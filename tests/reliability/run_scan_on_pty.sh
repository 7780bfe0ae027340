#!/usr/bin/env bash
# Runs beacons against rigsim with the caller's terminal as beacons' screen,
# both under one libfaketime wrapper so their clocks start together.
#
#   run_scan_on_pty.sh BIN_DIR WORK_DIR "YYYY-MM-DD hh:mm:ss" SPEED [rigsim options...]
#
# WORK_DIR holds A/ and C/ (with C/BEACON.PAR). Leaves there rigsim.log,
# rigsim.out, printout.txt and stty.txt (the terminal's modes once beacons has
# ended). Exits with beacons' exit status; 99 when rigsim did not start.
# REL_A and REL_LPT1, when set, take the place of WORK_DIR/A and the printout.
set -u

if [ "${1:-}" != --inner ]; then
    [ $# -ge 4 ] || { echo "usage: $0 BIN_DIR WORK_DIR START SPEED [rigsim options]" >&2; exit 2; }
    exec env TZ=UTC FAKETIME_DONT_RESET=1 \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        faketime -f "@$3 x$4" "$0" --inner "$@"
fi
shift
bin=$1 work=$2
shift 4

rm -f "$work/path" "$work/rigsim.log" "$work/stty.txt"
"$bin/rigsim" --path-file "$work/path" --log "$work/rigsim.log" "$@" </dev/null >"$work/rigsim.out" 2>&1 &
rigsim=$!
for _ in $(seq 2000); do
    [ -s "$work/path" ] && break
    kill -0 "$rigsim" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/path" ]; then
    echo "rigsim did not start"
    kill "$rigsim" 2>/dev/null
    exit 99
fi

BEACONS_A="${REL_A:-$work/A}" BEACONS_C="$work/C" BEACONS_COM1="$(cat "$work/path")" \
    BEACONS_LPT1="${REL_LPT1:-$work/printout.txt}" "$bin/beacons"
status=$?
stty -a >"$work/stty.txt" 2>&1
kill "$rigsim" 2>/dev/null
wait "$rigsim" 2>/dev/null
exit $status
