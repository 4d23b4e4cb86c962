#!/usr/bin/env bash
# clang-tidy (.clang-tidy's checks) over the core: every tracked source file of src/ that the
# default build compiles, with that build's compile database, so nothing is configured twice.
# The files of the other system (*_windows.cpp) are not in a Linux build and are left out.
# Usage: scripts/clang-tidy.sh [BUILD_DIR]   (TIDY_JOBS=n: files checked at once; nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${TIDY_JOBS:-$(nproc)}
[[ -f $build/compile_commands.json ]] || { echo "no $build/compile_commands.json: make build first" >&2; exit 2; }

mapfile -t files < <(python3 - "$build/compile_commands.json" <<'PY'
import json, os, subprocess, sys
compiled = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
tracked = subprocess.run(["git", "ls-files", "src/*.cpp"], capture_output=True, text=True,
                         check=True).stdout.split()
for f in tracked:
    if os.path.realpath(f) in compiled:
        print(f)
PY
)
start=$(date +%s)
# GCC's warning options that clang does not know are not findings; clang's count of the
# warnings it kept to itself (outside our headers) is not either.
set +e
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 1 clang-tidy-16 -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option 2>&1 |
  { grep -v -E '^[0-9]+ warnings? generated\.$' || true; }
status=${PIPESTATUS[1]}
set -e
echo "clang-tidy: ${#files[@]} files in $(( $(date +%s) - start )) s with $jobs jobs; exit $status"
exit "$status"
