#!/usr/bin/env bash
# Coverage of every fuzzer in a fuzz build after a fixed number of runs from
# the seed corpora in tests/fuzz/seeds: libFuzzer's "cov" (edges reached) and
# "ft" (features) figures, one line per fuzzer.
#   bash scripts/fuzz-coverage.sh BUILD_DIR [RUNS]     (default 20000 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$1
runs=${2:-20000}
failed=0
printf '%-26s %8s %8s %8s\n' fuzzer runs cov ft
for fuzzer in "$tree"/fuzz/*; do
    name=$(basename "$fuzzer")
    corpus=$(mktemp -d)
    seeds=()
    [ -d "tests/fuzz/seeds/$name" ] && seeds=("tests/fuzz/seeds/$name")
    log=$corpus.log
    status=0
    "$fuzzer" -runs="$runs" -seed=1 "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
    line=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    if [ "$status" -ne 0 ]; then
        echo "$name failed (status $status):" >&2
        tail -n 30 "$log" >&2
        failed=1
    fi
    rm -rf "$corpus" "$log"
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")
    printf '%-26s %8s %8s %8s\n' "$name" "$runs" "${cov:--}" "${ft:--}"
done
exit $failed
