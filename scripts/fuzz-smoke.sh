#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz") and runs each for a short while on its committed
# seed corpus. New inputs go to a scratch corpus in the build folder, so the committed seeds
# stay as they are; a finding stops the script with the fuzzer's report and the crashing input.
#   FUZZ_SECONDS  time per target (default 30)
#   FUZZ_TARGETS  the targets to run (default: every one built)
#   FUZZ_BUILD    the build folder (default build-fuzz, the preset's)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
build=${FUZZ_BUILD:-build-fuzz}
[ -f "$build/build.ninja" ] || cmake --preset fuzz -B "$build"
cmake --build "$build" -j3

targets=${FUZZ_TARGETS:-$(cd "$build/fuzz" && ls -1 ./*_fuzzer | xargs -n1 basename)}
for target in $targets; do
  seeds=fuzz/corpus/$target
  scratch=$build/fuzz-work/$target
  artifacts=$build/fuzz-findings/$target/
  mkdir -p "$seeds" "$scratch" "$artifacts"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$artifacts")
  [ -f "fuzz/dict/$target.dict" ] && options+=(-dict="fuzz/dict/$target.dict")
  echo "== $target (${seconds}s)"
  log=$build/fuzz-work/$target.log
  if ! "$build/fuzz/$target" "${options[@]}" "$scratch" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz-smoke: $target found a fault; the input is in $artifacts" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$log" || true
done
