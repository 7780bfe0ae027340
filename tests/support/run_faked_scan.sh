#!/usr/bin/env bash
# Runs beacons against rigsim, both under one libfaketime wrapper so their
# clocks start together and run at the same speed.
#
#   run_faked_scan.sh MODE BIN_DIR WORK_DIR "YYYY-MM-DD hh:mm:ss" SPEED [rigsim options...]
#
# WORK_DIR holds A/ and C/ (with C/BEACON.PAR). Leaves there rigsim.log,
# rigsim.out and printout.txt, and by MODE:
#   --to-files     screen.txt (beacons' standard output), err.txt, clock.txt
#                  (the clock's warnings, apart from err.txt) and status
#                  (beacons' exit status; 99 when rigsim did not start). Exits 0.
#   --on-terminal  beacons runs on the caller's terminal; stty.txt holds the
#                  terminal's modes once beacons has ended. Exits with beacons'
#                  exit status; 99 when rigsim did not start.
# REL_A and REL_LPT1, when set, take the place of WORK_DIR/A and the printout.
# BEACONS_HISTORY is passed on when set; unset, the history is off, so a test
# never writes into the user's own. BEACONS_ARGS: beacons' options.
set -u

usage() {
    echo "usage: $0 --to-files|--on-terminal BIN_DIR WORK_DIR START SPEED [rigsim options]" >&2
    exit 2
}

if [ "${1:-}" != --inner ]; then
    [ $# -ge 5 ] || usage
    case $1 in --to-files | --on-terminal) ;; *) usage ;; esac
    # libfaketime is preloaded ahead of a sanitizer build's runtime: let it.
    exec env TZ=UTC FAKETIME_DONT_RESET=1 \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        faketime -f "@$4 x$5" "$0" --inner "$@"
fi
shift
mode=$1 bin=$2 work=$3
shift 5

rm -f "$work/path" "$work/rigsim.log" "$work/status" "$work/stty.txt"
"$bin/rigsim" --path-file "$work/path" --log "$work/rigsim.log" "$@" </dev/null >"$work/rigsim.out" 2>&1 &
rigsim=$!
# Faked seconds: at most a few real seconds even at high speed.
for _ in $(seq 2000); do
    [ -s "$work/path" ] && break
    kill -0 "$rigsim" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/path" ]; then
    kill "$rigsim" 2>/dev/null
    if [ "$mode" = --to-files ]; then
        echo "rigsim did not start" >"$work/err.txt"
        echo 99 >"$work/status"
        exit 0
    fi
    echo "rigsim did not start"
    exit 99
fi

run_beacons() {
    BEACONS_A="${REL_A:-$work/A}" BEACONS_C="$work/C" BEACONS_COM1="$(cat "$work/path")" \
        BEACONS_LPT1="${REL_LPT1:-$work/printout.txt}" BEACONS_HISTORY="${BEACONS_HISTORY-}" \
        "$bin/beacons" ${BEACONS_ARGS:-}
}

if [ "$mode" = --to-files ]; then
    run_beacons </dev/null >"$work/screen.txt" 2>"$work/err.txt"
    echo $? >"$work/status"
    # The clock's warning depends on the machine's clock, not on the run:
    # it goes to clock.txt, the rest stays in err.txt.
    grep -E '^clock (not synchronised|may be off)' "$work/err.txt" >"$work/clock.txt"
    grep -vE '^clock (not synchronised|may be off)' "$work/err.txt" >"$work/err.rest"
    mv "$work/err.rest" "$work/err.txt"
    status=0
else
    run_beacons
    status=$?
    stty -a >"$work/stty.txt" 2>&1
fi
kill "$rigsim" 2>/dev/null
wait "$rigsim" 2>/dev/null
exit $status
