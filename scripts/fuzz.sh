#!/usr/bin/env bash
# Runs every fuzz target of a build folder for a given time, a few at once, each from a working
# copy of its committed corpus. Stops with the failing targets' names when any of them found a fault;
# the input that found it is left in <build>/fuzz-runs/<target>/ as crash-*, timeout-* or oom-*.
# Usage: fuzz.sh <build folder> <seconds per target> <targets at once>
set -euo pipefail

build="$1"
seconds="$2"
parallel="$3"
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="$build/fuzz-runs"
mkdir -p "$runs"

run_one() {
    local target="$1" name="${1#fuzz_}"
    local dir="$runs/$name"
    mkdir -p "$dir/corpus"
    cp -n "$root/fuzz/corpus/$name"/* "$dir/corpus/" 2>/dev/null || true
    if (cd "$dir" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 corpus >log.txt 2>&1); then
        echo "$name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log.txt" | grep -o '[0-9]*$') runs," \
             "$(grep -o 'cov: [0-9]*' "$dir/log.txt" | tail -1)"
    else
        echo "$name: FAULT, see $dir/log.txt"
        return 1
    fi
}
export -f run_one
export build runs root seconds

cd "$root"
build="$(cd "$build" && pwd)"
runs="$(cd "$runs" && pwd)"
export build runs
ls "$build/fuzz" | grep '^fuzz_' | grep -v '\.' | xargs -P "$parallel" -I{} bash -c 'run_one {}'
