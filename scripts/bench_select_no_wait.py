#!/usr/bin/env python3
"""No-wait benchmark: whether a command waits for the selection that a new sort's first page
leaves to be built after its answer. On the page benchmark's 1,000,000-row sheet (every 1000th
row deleted), through the driver, each case on a sheet with nothing kept (an edit list drops
what was kept, a default page keeps the positions again, and a pause lets every build end),
each figure the best of BENCH_REPEATS such cases:

  next page right after     the page at offset 1000 asked for as soon as the     <= 3x a later
  a new sort                first page of a new sort is answered                 page + 10 ms
                            baseline: the same page once the selection is built
  new sort right after      the first page of another sort asked for as soon as  <= 2x that
  another                   the first one's page is answered                     sort alone
                            baseline: that sort's first page alone               + 10 ms

Environment: GRIDLARK_DRIVER, BENCH_ROWS, BENCH_REPEATS, BENCH_WORK as for bench_select.py;
BENCH_PAUSE (default 3 s: long enough for any build of a million rows to end)."""
import os
import sys
import time

import bench_select as page_bench

PAUSE = float(os.environ.get("BENCH_PAUSE", "3"))
LIMIT = page_bench.LIMIT

# Sorts of every first-page way: a text column of a million distinct values and one of 64
# (one pass over the column), a number and a date column (a walk of their indexes).
SORTS = [("text col_6 asc", {"col_6": "asc"}), ("text col_7 desc", {"col_7": "desc"}),
         ("number col_2_real desc", {"col_2_real": "desc"}),
         ("date col_4_date asc", {"col_4_date": "asc"})]
# (first sort, the sort asked for right after it)
PAIRS = [(0, 1), (1, 0), (2, 0), (0, 2), (3, 1)]


def main():
    if not os.access(page_bench.DRIVER, os.X_OK):
        sys.exit(f"no driver at {page_bench.DRIVER} (build first)")
    csv = page_bench.ensure_csv()
    print(f"importing {page_bench.ROWS} rows into the driver ...", flush=True)
    d = page_bench.Driver()
    table = d.wait(d.send("invoke_open", {"file": csv}))
    d.wait(event="emit-open")

    def page(order, offset):
        args = {"table": table, "columns": page_bench.COLUMNS, "limit": LIMIT, "offset": offset,
                "order": order, "filters": []}
        answer, ms = d.call("invoke_select", args)
        if len(answer["ids"]) != min(LIMIT, max(0, answer["filteredTotal"] - offset)):
            sys.exit(f"unexpected page for {order} at {offset}")
        return ms

    def nothing_kept():
        d.call("invoke_update", {"table": table, "list": [
            f"UPDATE \"{table}\" SET deleted_at = 1700000000 WHERE id % 1000 = 0"]})
        page({}, 0)
        time.sleep(PAUSE)

    nothing_kept()
    later, right_after, alone, after_other = {}, {}, {}, {}
    repeats = range(page_bench.REPEATS)
    for name, order in SORTS:
        runs = []
        for _ in repeats:
            nothing_kept()
            runs.append(page(order, 0))
        alone[name] = min(runs)
        time.sleep(PAUSE)
        later[name] = min(page(order, LIMIT) for _ in repeats)
        runs = []
        for _ in repeats:
            nothing_kept()
            page(order, 0)
            runs.append(page(order, LIMIT))
        right_after[name] = min(runs)
    for first, then in PAIRS:
        runs = []
        for _ in repeats:
            nothing_kept()
            page(SORTS[first][1], 0)
            runs.append(page(SORTS[then][1], 0))
        after_other[(first, then)] = min(runs)
    d.close()

    print(f"machine: {os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}; invoke_select of "
          f"{LIMIT} rows x {page_bench.FIELDS} fields, {page_bench.ROWS} rows; best of "
          f"{page_bench.REPEATS}")
    print(f"{'case':<52} {'ours ms':>8} {'baseline ms':>12} {'ratio':>6}  goal")
    missed = 0

    def row(label, ours, base, factor, base_label):
        nonlocal missed
        goal = factor * base + 10
        met = ours <= goal
        missed += 0 if met else 1
        print(f"{label:<52} {ours:>8.1f} {base:>12.1f} {page_bench.ratio(ours, base):>6.2f}  "
              f"<= {factor}x {base_label} + 10 ms = {goal:.1f}{'' if met else '  MISSED'}")

    for name, _ in SORTS:
        row(f"next page right after a new sort, {name}", right_after[name], later[name], 3,
            "later page")
    for (first, then), ms in after_other.items():
        name = SORTS[then][0]
        row(f"{name} right after {SORTS[first][0]}", ms, alone[name], 2, "alone")
    print(f"{missed} target(s) missed")


if __name__ == "__main__":
    main()
