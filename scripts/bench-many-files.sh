#!/usr/bin/env bash
# Many-files benchmark: 100, 200 and 400 small CSVs opened at once through the command driver,
# each count in a fresh driver; prints each time and its ratio to the 100-file time measured in
# the same run (goal: 400 files within 4.4 x the 100-file time; linear is 4 x), and the 400-file
# time against DuckDB creating 400 tables from the same files.
#   BENCH_DRIVER   the driver to measure (default build/gridlark-driver)
#   BENCH_WORK     where the small files go (default /tmp/gridlark-bench/many-files)
#   BENCH_COUNTS   the file counts (default "100 200 400"; the smallest is the baseline)
set -euo pipefail
cd "$(dirname "$0")/.."
driver="${BENCH_DRIVER:-build/gridlark-driver}"
work="${BENCH_WORK:-/tmp/gridlark-bench/many-files}"
[[ -x "$driver" ]] || { echo "no driver at $driver (build first)" >&2; exit 1; }
# shellcheck disable=SC2086
python3 scripts/bench_many_files.py "$driver" "$work" ${BENCH_COUNTS:-100 200 400}
