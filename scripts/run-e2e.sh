#!/usr/bin/env bash
# End-to-end tests: the real program (build/gridlark, or $GRIDLARK_BINARY) under Xvfb, driven
# through WebDriver (WebKitWebDriver). Arguments pick test files by part of their name.
set -euo pipefail
cd "$(dirname "$0")/.."
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
binary=${GRIDLARK_BINARY:-build/gridlark}
if [[ ! -x "$binary" ]]; then
  echo "run-e2e: $binary does not exist; build the program first (make build)" >&2
  exit 1
fi
export GRIDLARK_BINARY=$(realpath "$binary")
cd ui && exec node e2e/run.mjs "$@"
