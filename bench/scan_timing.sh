#!/usr/bin/env bash
# The scan timing benchmark: builds beacons, rigsim and bench_scan, then runs
# one whole real-time scan on the direct link and one through rigctld at
# once (about 16 minutes) and prints the figures of both.
#   bash bench/scan_timing.sh [BUILD_DIR [bench_scan options]]   (default build/bench)
#   e.g. bash bench/scan_timing.sh build/bench --slots 36 --faketime
# Run it on a quiet machine; it is not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/bench}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBEACONS_TESTS=OFF >/dev/null
cmake --build "$dir" --target beacons rigsim bench_scan >/dev/null
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
"$dir/bench/bench_scan" --bin "$dir/bin" "${@:2}"
