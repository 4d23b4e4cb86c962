#!/usr/bin/env bash
# The command channel of the real program under Xvfb: a tiny call's round trip and a large
# answer against the page's own parse of the same text (see ui/e2e/bench/channel.mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export GRIDLARK_BINARY=$(realpath "${GRIDLARK_BINARY:-build/gridlark}")
cd ui && exec node e2e/bench/channel.mjs
