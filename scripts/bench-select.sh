#!/usr/bin/env bash
# Page selection benchmark: invoke_select through the driver at several offsets of a
# 1,000,000-row, 10-field sheet against the plain page algorithm run by the sqlite3 shell on
# the same data in the same run (see scripts/bench_select.py for the details and goals).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is needed (apt-get install sqlite3)" >&2; exit 1; }
exec python3 scripts/bench_select.py
