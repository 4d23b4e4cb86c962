#!/usr/bin/env bash
# Runs every benchmark (scripts/bench-*.sh) one after another; each prints its own table of
# our figure, the baseline measured in the same run, and the ratio. Long; not part of make test.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "machine: $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB"
status=0
for bench in scripts/bench-*.sh; do
  [[ -e "$bench" ]] || continue
  echo "== $bench"
  "$bench" || status=1
done
exit $status
