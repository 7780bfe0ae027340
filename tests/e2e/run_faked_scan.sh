#!/usr/bin/env bash
# Runs beacons against rigsim on a pseudo-terminal, both under one libfaketime
# wrapper so their clocks start together and run at the same speed.
#
#   run_faked_scan.sh BIN_DIR WORK_DIR "YYYY-MM-DD hh:mm:ss" SPEED [rigsim options...]
#
# WORK_DIR must hold A/ and C/ (with C/BEACON.PAR). Leaves there: rigsim.log,
# rigsim.out, screen.txt (beacons' standard output), err.txt, printout.txt and
# status (beacons' exit status).
set -u

if [ "${1:-}" != --inner ]; then
    [ $# -ge 4 ] || { echo "usage: $0 BIN_DIR WORK_DIR START SPEED [rigsim options]" >&2; exit 2; }
    # libfaketime is preloaded ahead of a sanitizer build's runtime: let it.
    exec env TZ=UTC FAKETIME_DONT_RESET=1 \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        faketime -f "@$3 x$4" "$0" --inner "$@"
fi
shift
bin=$1 work=$2
shift 4

rm -f "$work/path" "$work/rigsim.log" "$work/status"
"$bin/rigsim" --path-file "$work/path" --log "$work/rigsim.log" "$@" >"$work/rigsim.out" 2>&1 &
rigsim=$!
# Faked seconds: at most a few real seconds even at high speed.
for _ in $(seq 2000); do
    [ -s "$work/path" ] && break
    kill -0 "$rigsim" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$work/path" ]; then
    echo "rigsim did not start" >"$work/err.txt"
    echo 99 >"$work/status"
    kill "$rigsim" 2>/dev/null
    exit 0
fi

BEACONS_A="$work/A" BEACONS_C="$work/C" BEACONS_COM1="$(cat "$work/path")" \
    BEACONS_LPT1="$work/printout.txt" "$bin/beacons" </dev/null >"$work/screen.txt" 2>"$work/err.txt"
echo $? >"$work/status"
kill "$rigsim" 2>/dev/null
wait "$rigsim" 2>/dev/null
exit 0
