#!/usr/bin/env bash
# Builds everything and runs every test: the warnings-as-errors build, the
# sanitizer build, the fuzzers for a bounded time, and the format check.
# JOBS: parallel build and test jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-40}

# A faketime wrapper that is killed leaves its semaphore and shared memory
# in /dev/shm, named by its process id; a later wrapper that gets the same id
# then fails with "sem_open: File exists". Remove those of ended processes.
for f in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
    [ -e "$f" ] || continue
    pid=${f##*_}
    [ -d "/proc/$pid" ] || rm -f "$f"
done

echo "== format check"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

echo "== build with warnings as errors"
bash scripts/build.sh build/check -DBEACONS_WERROR=ON
ctest --test-dir build/check --output-on-failure -j"$jobs"

echo "== clang-tidy (.clang-tidy) on build/check's compile database"
bash scripts/tidy.sh build/check

echo "== Debian package: install and first start on a fresh account"
bash scripts/package-check.sh build/check

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh build/sanitize -DBEACONS_WERROR=ON -DBEACONS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

echo "== fuzzers, ${fuzz_seconds} s each"
CXX=clang++ bash scripts/build.sh build/fuzz -DBEACONS_FUZZ=ON -DBEACONS_TESTS=OFF
shopt -s nullglob
for fuzzer in build/fuzz/fuzz/*; do
    name=$(basename "$fuzzer")
    corpus=build/fuzz/corpus/$name
    mkdir -p "$corpus"
    seeds=()
    [ -d "tests/fuzz/seeds/$name" ] && seeds=("tests/fuzz/seeds/$name")
    echo "-- $name"
    "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" "${seeds[@]}" 2>&1 | tail -n 3
done
echo "all checks passed"
