#!/usr/bin/env bash
# clang-tidy with the committed .clang-tidy over the tree's own sources, on the
# compile database of a configured build folder (default build/check), and
# the two naming rules clang-tidy cannot say: no k prefix on constants, and a
# unit is a suffix after an underscore (settle_s, not settleSeconds).
# JOBS: parallel clang-tidy processes (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/check}
jobs=${JOBS:-$(nproc)}
folders='audio|beaconview|bench|common|dialogs|editor|geo|history|installer|params|platform|results|scanner|tests|tools|ui'
run-clang-tidy -p "$build" -j "$jobs" -quiet "$PWD/($folders)/" >"$build/clang-tidy.log" 2>&1 || {
    grep -E 'warning:|error:|Stack dump' "$build/clang-tidy.log" | sort -u || true
    echo "clang-tidy found the above (log: $build/clang-tidy.log)"
    exit 1
}
misnamed=$(git grep -nE -e '\bk[A-Z][A-Za-z0-9_]* *(=|\[|\{|,)' \
    -e '\b[a-z][A-Za-z0-9]*(Seconds|Millis|Ms|Hz) *(=|\[|\{)' -- '*.cpp' '*.h' | grep -v 'kHz' || true)
if [ -n "$misnamed" ]; then
    echo "$misnamed"
    echo "naming: constants take no k prefix; a unit is a suffix after an underscore (_s, _ms, _hz)"
    exit 1
fi
echo "clang-tidy clean"
