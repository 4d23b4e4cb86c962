#!/usr/bin/env bash
# Page selection benchmark: invoke_select through the driver on a 1,000,000-row, 10-field
# imported sheet (default order, new and later pages of text, number and date sorts and of
# filters, the first page after the import) against the same statements run by the sqlite3
# shell and by DuckDB on the same rows in the same run (see scripts/bench_select.py).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is needed (apt-get install sqlite3)" >&2; exit 1; }
exec python3 scripts/bench_select.py
