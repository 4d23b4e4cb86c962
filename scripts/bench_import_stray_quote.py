#!/usr/bin/env python3
"""Stray-quote section of the import benchmark: imports a file with one stray quote inside a
field near its top, and a file whose quote opens a field near its top and is never closed (the
import reads that record again with the quote as an ordinary character, so every line stays a
row), each against the same file without the quote, all through the command driver in the same
run; prints the times and the ratios.

Usage: bench_import_stray_quote.py DRIVER WORKDIR [LINES]
LINES: lines after the quote (default 200000, or BENCH_STRAY_LINES).
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_import import Driver  # noqa: E402

# Each shape changes only line 2; the lines after it are the same in every file.
SHAPES = {
    "clean": "5 inch floppy,12,first\n",
    "stray quote in a field": '5" floppy,12,first\n',
    "unclosed quote at a field start": '"5 inch floppy,12,first\n',
}


def write_file(path, second_line, lines):
    with open(path, "w") as f:
        f.write("name,size,note\n")
        f.write(second_line)
        for i in range(lines):
            f.write(f"item {i},{i % 1000},a plain text of line {i}\n")


def import_seconds(driver_path, path):
    d = Driver(driver_path)
    start = time.monotonic()
    table = d.call("invoke_open", {"file": path})
    d.wait_event("emit-open")
    wall = time.monotonic() - start
    rows = d.call("invoke_query_console", {"query": f'SELECT count(*) FROM "{table}"'})[0][0]
    d.close()
    return wall, int(rows)


def main():
    driver, work = sys.argv[1], sys.argv[2]
    lines = int(sys.argv[3]) if len(sys.argv) > 3 else int(
        os.environ.get("BENCH_STRAY_LINES", "200000"))
    os.makedirs(work, exist_ok=True)
    results = {}
    for name, second in SHAPES.items():
        path = os.path.join(work, f"stray-{name.split()[0]}-{lines}.csv")
        write_file(path, second, lines)
        results[name] = import_seconds(driver, path)
        os.remove(path)
    clean, clean_rows = results["clean"]
    print(f"import with a stray quote: {lines} lines after it")
    print(f"{'figure':50} {'ours':>10} {'baseline':>10} {'ratio':>7}")
    for name in SHAPES:
        if name == "clean":
            continue
        wall, rows = results[name]
        print(f"{name + ', wall time (s)':50} {wall:10.2f} {clean:10.2f} {wall / clean:7.2f}"
              f"   ({rows} rows; clean {clean_rows})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
