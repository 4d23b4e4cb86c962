#!/usr/bin/env bash
# End-to-end tests: the real program under Xvfb, driven through WebDriver.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f ui/e2e/run.mjs ]]; then
  echo "no end-to-end tests yet"
  exit 0
fi
cd ui && node e2e/run.mjs
