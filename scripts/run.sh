#!/usr/bin/env bash
# Builds the system and starts it on its embedded default: the parameter
# editor RIGSET with the default beacon list and a simulated transceiver.
# The drives live in build/run/, so trying the system never touches your own.
#
# BEACONS_BUILD_DIR: use this existing build tree instead of build/run-tree.
# BEACONS_RUN_DRIVES: keep the drives A: and C: here instead of build/run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if [ -n "${BEACONS_BUILD_DIR:-}" ]; then
    tree=$BEACONS_BUILD_DIR
    cmake --build "$tree" >/dev/null
else
    tree=build/run-tree
    bash scripts/build.sh "$tree"
fi
drives=${BEACONS_RUN_DRIVES:-$PWD/build/run}
mkdir -p "$drives/A" "$drives/C"
# The distribution floppy in drive A:, fresh for every start.
cp -f "$tree"/share/beacons/* "$drives/A/"
export BEACONS_A=$drives/A BEACONS_C=$drives/C
exec "$tree/bin/rigset"
