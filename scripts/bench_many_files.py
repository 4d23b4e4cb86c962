#!/usr/bin/env python3
"""Many-files benchmark: opens N small CSVs at once through the command driver (every
invoke_open sent before any answer is read, as a drop of N files does) and times the run from
the first invoke_open to the last "emit-open", for several N, each in a fresh driver. The
baseline is the smallest N in the same run; a linear cost gives a ratio of N / smallest N. A
second baseline is DuckDB creating one table from each of the largest N files in the same run
(bench/many-files-duckdb.mjs; left out when `make bench-deps` has not installed it).

Usage: bench_many_files.py DRIVER WORKDIR [COUNTS...]   (default counts 100 200 400)
"""
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DUCKDB_SCRIPT = os.path.join(HERE, "..", "bench", "many-files-duckdb.mjs")
DUCKDB_MODULE = os.path.join(HERE, "..", "bench", "node_modules", "@duckdb", "node-api")

ROWS = 50
FIELDS = 6


def write_files(folder, count):
    paths = []
    for k in range(count):
        path = os.path.join(folder, f"small-{k:04d}.csv")
        if not os.path.exists(path):
            lines = []
            for i in range(1, ROWS + 1):
                lines.append(f"{k},{i},{i * 1.5:.1f},2024-01-{1 + i % 28:02d},name {i},"
                             f'"a, ""b"" {i}"')
            with open(path, "w", encoding="utf-8", newline="") as out:
                out.write("\n".join(lines) + "\n")
        paths.append(path)
    return paths


def open_all(driver, paths):
    proc = subprocess.Popen([driver], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    request = "".join(
        json.dumps({"id": n + 1, "cmd": "invoke_open", "args": {"file": p}}) + "\n"
        for n, p in enumerate(paths))
    start = time.monotonic()
    proc.stdin.write(request.encode())
    answers, opened, failures = 0, 0, []
    while answers < len(paths) or opened < len(paths):
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("driver ended early")
        msg = json.loads(line)
        if msg.get("event") == "emit-open":
            opened += 1
        elif msg.get("event") == "emit-error":
            failures.append(msg["payload"])
        elif "id" in msg:
            if "err" in msg:
                raise RuntimeError(f"invoke_open: {msg['err']}")
            answers += 1
    wall = time.monotonic() - start
    proc.stdin.write((json.dumps({"id": 0, "cmd": "invoke_query_console", "args": {
        "query": "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'T%'"}})
                      + "\n").encode())
    tables = int(json.loads(proc.stdout.readline())["ok"][0][0])
    proc.stdin.close()
    proc.wait()
    if failures:
        raise RuntimeError(f"{len(failures)} imports failed, first: {failures[0]}")
    if tables != len(paths):
        raise RuntimeError(f"{tables} sheet tables after opening {len(paths)} files")
    return wall


def run_duckdb(work, paths):
    """Seconds for DuckDB to create one table from each file, or None without DuckDB."""
    if not os.path.isdir(DUCKDB_MODULE):
        return None
    list_file = os.path.join(work, "duckdb-paths.txt")
    with open(list_file, "w", encoding="utf-8") as out:
        out.write("".join(p + "\n" for p in paths))
    done = subprocess.run(["node", DUCKDB_SCRIPT, list_file], capture_output=True, text=True,
                          check=True)
    return float(re.search(r"duckdb ([0-9.]+)", done.stdout).group(1)) / 1000


def main():
    driver, work = sys.argv[1], sys.argv[2]
    counts = [int(c) for c in sys.argv[3:]] or [100, 200, 400]
    os.makedirs(work, exist_ok=True)
    paths = write_files(work, max(counts))
    print(f"many files at once: {ROWS} rows x {FIELDS} fields each, through {driver}")
    times = {n: open_all(driver, paths[:n]) for n in counts}
    duckdb = run_duckdb(work, paths[:max(counts)])
    base_n = min(counts)
    base = times[base_n]
    print(f"{'files':>6} {'seconds':>9} {'per file (ms)':>14} {'ratio to ' + str(base_n):>12}"
          f" {'linear':>7}")
    for n in counts:
        print(f"{n:6d} {times[n]:9.2f} {times[n] / n * 1000:14.2f} {times[n] / base:12.2f}"
              f" {n / base_n:7.2f}")
    top = max(counts)
    ratio = times[top] / base
    # 400 files within 4.4 times the time of 100: a tenth above linear.
    goal = 1.1 * top / base_n
    print(f"ratio {top} / {base_n} files: {ratio:.2f} (goal <= {goal:.1f}; linear is "
          f"{top / base_n:.1f})")
    if duckdb is None:
        print("DuckDB baseline: not installed (make bench-deps)")
    else:
        print(f"{top} files, ours against DuckDB creating {top} tables: {times[top]:.2f} s / "
              f"{duckdb:.2f} s = {times[top] / duckdb:.2f} (goal <= 1.00)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
