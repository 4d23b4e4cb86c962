#!/usr/bin/env bash
# The import benchmark: generates a 1,000,000-row, 10-field CSV (about 100 MB; kept between runs
# in the work folder), imports it through the command driver and builds the same end state with
# the sqlite3 shell in the same run, and prints both with the ratio.
#   BENCH_IMPORT_ROWS   rows of the generated file (default 1000000)
#   BENCH_DRIVER        the driver to measure (default build/gridlark-driver)
#   BENCH_WORK          where the file and the file-mode database go (default /tmp/gridlark-bench)
#   BENCH_STRAY_LINES   lines after the stray quote in its section (default 200000)
set -euo pipefail
cd "$(dirname "$0")/.."
rows="${BENCH_IMPORT_ROWS:-1000000}"
driver="${BENCH_DRIVER:-build/gridlark-driver}"
work="${BENCH_WORK:-/tmp/gridlark-bench}"
mkdir -p "$work"
csv="$work/import-$rows.csv"
if [[ ! -s "$csv" ]]; then
  python3 scripts/bench_import_data.py "$csv.part" "$rows"
  mv "$csv.part" "$csv"
fi
command -v sqlite3 > /dev/null || { echo "bench-import: the sqlite3 shell is missing (apt-get install sqlite3)"; exit 1; }
python3 scripts/bench_import.py "$driver" "$csv" "$work"
# A stray quote near the top of a file against the same file without it (BENCH_STRAY_LINES).
python3 scripts/bench_import_stray_quote.py "$driver" "$work"
