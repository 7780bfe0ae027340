#!/usr/bin/env bash
# Runs beacons with COM1 wired to Hamlib, under one libfaketime wrapper with
# rigsim (as run_faked_scan.sh does for the direct link).
#
#   run_hamlib_scan.sh WIRING BIN_DIR WORK_DIR "YYYY-MM-DD hh:mm:ss" SPEED PORT [rigsim options...]
#
# WIRING:
#   rigctld  rigctld with Hamlib's model 2010 on rigsim's pty, listening on
#            127.0.0.1:PORT; beacons on rigctld:127.0.0.1:PORT. While the scan
#            runs a second client reads the frequency now and then
#            (second-client.txt, one answer a line).
#   direct   beacons on hamlib:2010:PTY, libhamlib in beacons itself.
#   dummy    rigctld with Hamlib's dummy rig (model 1), no rigsim.
#   refused  beacons on rigctld:127.0.0.1:PORT with nothing listening.
# rigctld runs at real speed, outside libfaketime. Leaves in WORK_DIR
# rigsim.log, screen.txt, err.txt, status (99: a helper did not start),
# and rigctld.out.
set -u

if [ "${1:-}" != --inner ]; then
    [ $# -ge 6 ] || { echo "usage: $0 WIRING BIN_DIR WORK_DIR START SPEED PORT [rigsim options]" >&2; exit 2; }
    exec env TZ=UTC FAKETIME_DONT_RESET=1 \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
        faketime -f "@$4 x$5" "$0" --inner "$@"
fi
shift
wiring=$1 bin=$2 work=$3 port=$6
shift 6

realtime() { env -u LD_PRELOAD -u FAKETIME -u FAKETIME_DONT_RESET "$@"; }
fail() {
    echo "$1" >"$work/err.txt"
    echo 99 >"$work/status"
    kill ${pids:-} 2>/dev/null
    [ -n "${rigctld:-}" ] && kill -KILL "$rigctld" 2>/dev/null
    exit 0
}
pids=
rm -f "$work/path" "$work/rigsim.log" "$work/status" "$work/second-client.txt" "$work/stop"

if [ "$wiring" != dummy ] && [ "$wiring" != refused ]; then
    "$bin/rigsim" --path-file "$work/path" --log "$work/rigsim.log" "$@" </dev/null >"$work/rigsim.out" 2>&1 &
    pids="$pids $!"
    for _ in $(seq 2000); do
        [ -s "$work/path" ] && break
        sleep 0.05
    done
    [ -s "$work/path" ] || fail "rigsim did not start"
fi

case $wiring in
rigctld | dummy)
    if [ "$wiring" = dummy ]; then model=1 device=; else model=2010 device="-r $(cat "$work/path")"; fi
    # shellcheck disable=SC2086
    # env, not the function: $! must be rigctld itself.
    env -u LD_PRELOAD -u FAKETIME -u FAKETIME_DONT_RESET \
        rigctld -m $model $device -T 127.0.0.1 -t "$port" >"$work/rigctld.out" 2>&1 &
    rigctld=$!
    for _ in $(seq 200); do
        realtime rigctl -m 2 -r "127.0.0.1:$port" f >/dev/null 2>&1 && break
        sleep 0.05
    done
    com1="rigctld:127.0.0.1:$port"
    ;;
direct) com1="hamlib:2010:$(cat "$work/path")" ;;
refused) com1="rigctld:127.0.0.1:$port" ;;
*) fail "unknown wiring $wiring" ;;
esac

if [ "$wiring" = rigctld ]; then
    (
        while [ ! -e "$work/stop" ]; do
            realtime rigctl -m 2 -r "127.0.0.1:$port" f >>"$work/second-client.txt" 2>&1
            sleep 2
        done
    ) &
    second=$!
fi

BEACONS_A="$work/A" BEACONS_C="$work/C" BEACONS_COM1="$com1" BEACONS_LPT1="$work/printout.txt" \
    BEACONS_HISTORY="${BEACONS_HISTORY-}" \
    "$bin/beacons" </dev/null >"$work/screen.txt" 2>"$work/err.txt"
echo $? >"$work/status"
# The clock's warning depends on the machine's clock, not on the run: it goes
# to clock.txt, the rest stays in err.txt.
grep -E '^clock (not synchronised|may be off)' "$work/err.txt" >"$work/clock.txt"
grep -vE '^clock (not synchronised|may be off)' "$work/err.txt" >"$work/err.rest"
mv "$work/err.rest" "$work/err.txt"
touch "$work/stop"
[ -n "${second:-}" ] && wait "$second"
kill $pids 2>/dev/null
# rigctld finishes its clients' sessions before it heeds SIGTERM.
[ -n "${rigctld:-}" ] && kill -KILL "$rigctld" 2>/dev/null
wait 2>/dev/null
exit 0
