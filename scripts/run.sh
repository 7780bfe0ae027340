#!/usr/bin/env bash
# Builds the system and starts it on its embedded default: the parameter
# editor RIGSET with the default beacon list and a simulated transceiver.
# The drives live in build/run/, so trying the system never touches your own.
# For the run, rigsim stands in for a transceiver on COM1: choose COM1 in the
# transceiver settings to scan it with realistic readings. It is stopped when
# RIGSET ends; its log is build/run/rigsim.log, its process id in rigsim.pid.
#
# BEACONS_BUILD_DIR: use this existing build tree instead of build/run-tree.
# BEACONS_RUN_DRIVES: keep the drives A: and C: here instead of build/run.
# BEACONS_HISTORY: the history file, instead of history.sqlite beside the
#               drives (empty: no history).
# BEACONS_COM1: when set, COM1 is this device (a real transceiver) and no
#               rigsim is started.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if [ -n "${BEACONS_BUILD_DIR:-}" ]; then
    tree=$BEACONS_BUILD_DIR
    cmake --build "$tree" -j"${JOBS:-$(nproc)}" >/dev/null
else
    tree=build/run-tree
    bash scripts/build.sh "$tree"
fi
drives=${BEACONS_RUN_DRIVES:-$PWD/build/run}
mkdir -p "$drives/A" "$drives/C"
# The distribution floppy in drive A:, fresh for every start.
cp -f "$tree"/share/beacons/* "$drives/A/"
export BEACONS_A=$drives/A BEACONS_C=$drives/C
# The scans' history beside the drives, unless one is chosen (empty: off).
export BEACONS_HISTORY=${BEACONS_HISTORY-$drives/history.sqlite}

rigsim=""
stop_rigsim() {
    if [ -n "$rigsim" ]; then
        kill "$rigsim" 2>/dev/null || true
        wait "$rigsim" 2>/dev/null || true
        rigsim=""
    fi
}
# Bash runs this on SIGINT, SIGTERM and SIGHUP too.
trap stop_rigsim EXIT

if [ -z "${BEACONS_COM1:-}" ]; then
    path_file=$drives/rigsim.path
    rm -f "$path_file" "$drives/rigsim.pid"
    # Its own session: a Ctrl-C that ends a scan must not end the emulator too.
    setsid "$tree/bin/rigsim" --path-file "$path_file" --log "$drives/rigsim.log" \
        </dev/null >"$drives/rigsim.out" 2>&1 &
    rigsim=$!
    echo "$rigsim" >"$drives/rigsim.pid"
    for _ in $(seq 100); do
        [ -s "$path_file" ] && break
        kill -0 "$rigsim" 2>/dev/null || break
        sleep 0.05
    done
    if [ ! -s "$path_file" ]; then
        echo "run.sh: rigsim did not start:" >&2
        cat "$drives/rigsim.out" >&2
        exit 1
    fi
    BEACONS_COM1=$(cat "$path_file")
    export BEACONS_COM1
fi

# Not exec: the emulator is stopped once RIGSET has ended.
status=0
"$tree/bin/rigset" || status=$?
exit $status
