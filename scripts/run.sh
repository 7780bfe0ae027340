#!/usr/bin/env bash
# Builds the system and starts it on its embedded default: the parameter
# editor RIGSET with the default beacon list and a simulated transceiver.
# The drives live in build/run/, so trying the system never touches your own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build/run-tree
drives=$PWD/build/run
mkdir -p "$drives/A" "$drives/C"
# The distribution floppy in drive A:, fresh for every start.
cp -f build/run-tree/share/beacons/* "$drives/A/"
export BEACONS_A=$drives/A BEACONS_C=$drives/C
if [ -x build/run-tree/bin/rigset ]; then
    exec build/run-tree/bin/rigset
fi
# Until the editor is built: the scanner on the default parameter file.
cp -n "$drives/A/BEACON.PAR" "$drives/C/BEACON.PAR"
exec build/run-tree/bin/beacons
