#!/usr/bin/env bash
# No-wait benchmark: the next page right after a new sort, and a new sort right after another,
# each against the same page when nothing is being built (see scripts/bench_select_no_wait.py).
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 scripts/bench_select_no_wait.py
