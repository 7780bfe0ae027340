#!/usr/bin/env bash
# The history benchmark: a generated year of continuous monitoring, opened and
# drawn by beaconview's code.
#   bash bench/history_year.sh [BUILD_DIR] [-- bench_history options]
# The database goes to $TMPDIR (a few hundred MiB); it is removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/bench}
shift || true
[ "${1:-}" = "--" ] && shift
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBEACONS_TESTS=OFF >/dev/null
cmake --build "$dir" --target bench_history >/dev/null
file=$(mktemp -u "${TMPDIR:-/tmp}/bench-history-XXXXXX.sqlite")
trap 'rm -f "$file" "$file-wal" "$file-shm"' EXIT
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'), file system of $file: $(stat -f -c %T "$(dirname "$file")")"
"$dir/bench/bench_history" --file "$file" "$@"
