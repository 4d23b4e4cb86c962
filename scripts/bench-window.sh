#!/usr/bin/env bash
# The interface in the real program under Xvfb: the main window's page load, a console answer
# of 100,000 rows, and a page turn on a sheet of 1,000,000 rows (ui/e2e/bench/pageLoad.mjs,
# ui/e2e/bench/consoleAnswer.mjs, ui/e2e/gridPaging.bench.mjs), and the longest gap between two
# frames while an import of 1,000,000 rows builds its indexes (ui/e2e/bench/indexPhase.mjs; its
# baseline is an earlier build of the program, named by GRIDLARK_BASELINE_BINARY). Each prints
# our figure, the baseline measured in the same run and the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export GRIDLARK_BINARY=$(realpath "${GRIDLARK_BINARY:-build/gridlark}")
if [[ -n "${GRIDLARK_BASELINE_BINARY:-}" ]]; then
  export GRIDLARK_BASELINE_BINARY=$(realpath "$GRIDLARK_BASELINE_BINARY")
fi
cd ui
node e2e/bench/pageLoad.mjs
node e2e/bench/consoleAnswer.mjs "${BENCH_CONSOLE_ROWS:-100000}"
node e2e/gridPaging.bench.mjs "${BENCH_PAGING_ROWS:-1000000}"
node e2e/bench/indexPhase.mjs "${BENCH_INDEX_ROWS:-1000000}"
