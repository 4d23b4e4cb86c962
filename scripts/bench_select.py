#!/usr/bin/env python3
"""Page selection benchmark: invoke_select of 1000 rows x 10 fields through the driver on a
sheet imported from the import benchmark's CSV (1,000,000 rows; every 1000th row then
deleted), against the same ORDER BY ... LIMIT ... OFFSET statements run on the same rows by
the sqlite3 shell (with an index on every sorted column) and by DuckDB, all in the same run.
Prints, for each target, our figure, both baselines and the ratios:

  first page after import   the first page after "emit-open"                <= 100 ms
  default order             any page of the sheet order                     <= 50 ms
  new sort / new filter     the first page of a sort or filter not kept yet <= 300 ms
  later page                a later page of the same sort or filter         <= 30 ms
  filtered page             the first filtered page at offset 500,000       <= 2x the shell's
                            plain WHERE ... LIMIT 1000 OFFSET 500000
  first page, index sort    the first page of a new number or date sort     <= 3x the shell's
                            same statement walking that column's index (INDEXED BY)
  first page, text sort     the first page of a new text sort               <= 1.5x DuckDB's
                            same ORDER BY ... LIMIT
  first page, filter        the first page of a new filter with its         <= 2x DuckDB's page
                            filteredTotal                                      plus its COUNT

and checks that our filteredTotal is the shell's COUNT of the same filter.

Environment: GRIDLARK_DRIVER (default build/gridlark-driver), BENCH_ROWS (default 1000000),
BENCH_REPEATS (default 3; the best run of a later page counts), BENCH_WORK (default
/tmp/gridlark-bench: the CSV, kept between runs, and this run's copies of the sheet)."""
import json
import os
import re
import subprocess
import sys
import time

DRIVER = os.environ.get("GRIDLARK_DRIVER", "build/gridlark-driver")
ROWS = int(os.environ.get("BENCH_ROWS", "1000000"))
REPEATS = int(os.environ.get("BENCH_REPEATS", "3"))
WORK = os.environ.get("BENCH_WORK", "/tmp/gridlark-bench")
HERE = os.path.dirname(os.path.abspath(__file__))
LIMIT = 1000
FIELDS = 10
COLUMNS = [f"col_{n}" for n in range(1, FIELDS + 1)]

# The sorts of the kinds: text, number and date columns.
# col_7 holds 64 distinct texts, col_6 a million (sorted both ways: they cost alike).
SORTS = [("text col_7 asc", {"col_7": "asc"}), ("text col_6 desc", {"col_6": "desc"}),
         ("text col_6 asc", {"col_6": "asc"}),
         ("number col_2_real desc", {"col_2_real": "desc"}),
         ("date col_4_date asc", {"col_4_date": "asc"})]
FILTERS = [
    ("filter col_7 LIKE", {}, [{"column": "col_7", "operator": "LIKE", "value": "'%東京%'"}]),
    ("filter col_2_real >, same sort", {"col_2_real": "asc"},
     [{"column": "col_2_real", "operator": ">", "value": "'50000'"}]),
    ("filter col_7 =, by col_3_real", {"col_3_real": "desc"},
     [{"column": "col_7", "operator": "=", "value": "'東京都大阪府'"}]),
]
# Filters that let more than half of the rows through, so that offset 500,000 lies inside
# them: one the shell answers through the number column's index, one it must scan for.
WIDE_FILTERS = [
    ("filter col_2_real > -50000", [{"column": "col_2_real", "operator": ">", "value": "'-50000'"}]),
    ("filter col_10 <> ''", [{"column": "col_10", "operator": "<>", "value": "''"}]),
]
WIDE_OFFSET = ROWS // 2


class Driver:
    def __init__(self):
        self.proc = subprocess.Popen([DRIVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=1 << 20)
        self.next_id = 1

    def send(self, cmd, args):
        request_id = self.next_id
        self.next_id += 1
        line = json.dumps({"id": request_id, "cmd": cmd, "args": args}, ensure_ascii=False)
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()
        return request_id

    def wait(self, request_id=None, event=None):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                sys.exit("driver ended early")
            message = json.loads(line)
            if event and message.get("event") == "emit-error":
                sys.exit(f"import failed: {message['payload']}")
            if event and message.get("event") == event:
                return message
            if request_id is not None and message.get("id") == request_id:
                if "err" in message:
                    sys.exit(f"command failed: {message['err']}")
                return message["ok"]

    def call(self, cmd, args):
        start = time.perf_counter()
        answer = self.wait(self.send(cmd, args))
        return answer, (time.perf_counter() - start) * 1000

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def where(filters):
    return "".join(f"\"{f['column']}\" {f['operator']} {f['value']} AND " for f in filters)


def page_sql(table, order, filters, offset):
    """The page statement of the plain algorithm."""
    order_by = ", ".join(f"\"{c}\" {d}" for c, d in order.items()) or "ordinal"
    cols = ", ".join(f'"{c}"' for c in COLUMNS)
    return (f"SELECT id, ordinal, {cols} FROM \"{table}\" WHERE {where(filters)}deleted_at IS "
            f"NULL ORDER BY {order_by} LIMIT {LIMIT} OFFSET {offset}")


def plain_filter_sql(table, filters, offset):
    cols = ", ".join(f'"{c}"' for c in COLUMNS)
    conditions = " AND ".join(f"\"{f['column']}\" {f['operator']} {f['value']}" for f in filters)
    return f"SELECT id, ordinal, {cols} FROM \"{table}\" WHERE {conditions} LIMIT {LIMIT} OFFSET {offset}"


def indexed_page_sql(table, order):
    """The page statement walking the sort column's own index."""
    (column, _), = order.items()
    return page_sql(table, order, [], 0).replace(
        f'FROM "{table}" ', f'FROM "{table}" INDEXED BY "index_{table}_{column}" ')


def indexed(order):
    return all(c.endswith(("_real", "_date")) for c in order)


def count_sql(table, filters):
    return f"SELECT COUNT(*) FROM \"{table}\" WHERE {where(filters)}deleted_at IS NULL"


def ensure_csv():
    os.makedirs(WORK, exist_ok=True)
    csv = os.path.join(WORK, f"import-{ROWS}.csv")
    if not os.path.exists(csv) or os.path.getsize(csv) == 0:
        subprocess.run([sys.executable, os.path.join(HERE, "bench_import_data.py"), csv + ".part",
                        str(ROWS)], check=True)
        os.replace(csv + ".part", csv)
    return csv


def run_ours(csv, db_file):
    """Our figures; leaves the sheet (with its deleted rows) in db_file for the baselines."""
    d = Driver()
    ours = {}
    table = d.wait(d.send("invoke_open", {"file": csv}))
    d.wait(event="emit-open")
    args = {"table": None, "columns": COLUMNS, "limit": LIMIT}

    def page(order, filters, offset):
        answer, ms = d.call("invoke_select", dict(args, table=table, order=order, filters=filters,
                                                  offset=offset))
        if len(answer["ids"]) != min(LIMIT, max(0, answer["filteredTotal"] - offset)):
            sys.exit(f"unexpected page for {order} {filters} at {offset}")
        return answer, ms

    ours["first page after import"] = page({}, [], 0)[1]
    d.call("invoke_update", {"table": table, "list": [
        f"UPDATE \"{table}\" SET deleted_at = 1700000000 WHERE id % 1000 = 0"]})
    ours["first page after an edit"] = page({}, [], ROWS // 2)[1]
    totals = {}
    for offset in (0, ROWS // 2, ROWS * 9 // 10):
        ours[("default order", offset)] = min(page({}, [], offset)[1] for _ in range(REPEATS))
    for name, order, filters in [(n, o, []) for n, o in SORTS] + FILTERS:
        answer, ours[(name, "first")] = page(order, filters, 0)
        totals[name] = answer["filteredTotal"]
        for offset in later_offsets(answer["filteredTotal"]):
            ours[(name, offset)] = min(page(order, filters, offset)[1] for _ in range(REPEATS))
    for name, filters in WIDE_FILTERS:
        answer, ours[name] = page({}, filters, WIDE_OFFSET)
        totals[name] = answer["filteredTotal"]
    # The baselines read the same rows from a file; the switch back leaves our figures above
    # measured in memory, as the program runs by default.
    d.call("invoke_to_file_base", {"file": db_file})
    d.close()
    return table, ours, totals


def later_offsets(total):
    return [o for o in (LIMIT, total // 2, total * 9 // 10) if o < total]


def baseline_queries(table, totals):
    """(key, sql) of every statement both baselines run, the order of the shell's run."""
    queries = [("first page after import", page_sql(table, {}, [], 0))]
    for offset in (0, ROWS // 2, ROWS * 9 // 10):
        queries.append((("default order", offset), page_sql(table, {}, [], offset)))
    for name, order, filters in [(n, o, []) for n, o in SORTS] + FILTERS:
        queries.append(((name, "first"), page_sql(table, order, filters, 0)))
        for offset in later_offsets(totals[name]):
            queries.append(((name, offset), page_sql(table, order, filters, offset)))
    for name, filters in WIDE_FILTERS:
        queries.append((name, plain_filter_sql(table, filters, WIDE_OFFSET)))
    return queries


def run_shell(db_file, table, queries, counts, typed_csv):
    sorted_text = {c for _, o in SORTS for c in o if not c.endswith(("_real", "_date"))}
    setup = [f".restore '{db_file}'"] + [
        f"CREATE INDEX IF NOT EXISTS bench_{c} ON \"{table}\"({c});" for c in sorted(sorted_text)]
    export = [".headers on", ".mode csv", f".once '{typed_csv}'",
              f"SELECT {', '.join(typed_columns())} FROM \"{table}\";", ".headers off",
              ".mode list"]
    script = setup + export + [f"SELECT 'count {i}:' || ({sql});" for i, sql in enumerate(counts)]
    script += [".output /dev/null", ".timer on"]
    for _, sql in queries:
        script += [sql + ";"] * REPEATS
    out = subprocess.run(["sqlite3", ":memory:"], input="\n".join(script), text=True,
                         capture_output=True, check=True)
    times = [float(t) * 1000 for t in re.findall(r"Run Time: real ([0-9.]+)", out.stdout)]
    if len(times) != REPEATS * len(queries):
        sys.exit(f"the shell printed {len(times)} times for {REPEATS * len(queries)} statements")
    shell = {}
    for i, (key, _) in enumerate(queries):
        runs = times[REPEATS * i:REPEATS * (i + 1)]
        shell[key] = {"first": runs[0], "best": min(runs)}
    found = {int(i): int(n) for i, n in re.findall(r"count (\d+):(\d+)", out.stdout)}
    return shell, [found.get(i) for i in range(len(counts))]


def typed_columns():
    return (["id", "ordinal", "deleted_at"] + COLUMNS + [f"{c}_real" for c in COLUMNS] +
            [f"{c}_date" for c in COLUMNS])


def run_duckdb(typed_csv, table, queries):
    # In the order of the CSV's columns, which read_csv takes them in.
    kinds = {"id": "BIGINT", "ordinal": "DOUBLE", "deleted_at": "BIGINT", "real": "DOUBLE",
             "date": "BIGINT"}
    types = {c: kinds.get(c, kinds.get(c.rsplit("_", 1)[-1], "VARCHAR")) for c in typed_columns()}
    job = {"csv": typed_csv, "columns": types, "repeats": REPEATS,
           "queries": {str(i): sql.replace(f'"{table}"', "S") for i, (_, sql) in
                       enumerate(queries)}}
    job_file = os.path.join(WORK, "select-duckdb-job.json")
    with open(job_file, "w", encoding="utf-8") as f:
        json.dump(job, f, ensure_ascii=False)
    out = subprocess.run(["node", os.path.join(HERE, "bench_select_duckdb.mjs"), job_file],
                         text=True, capture_output=True)
    if out.returncode != 0:
        print(f"DuckDB baseline unavailable (make bench-deps): {out.stderr.strip()[-600:]}")
        return {}
    figures = json.loads(out.stdout)
    return {key: figures[str(i)] for i, (key, _) in enumerate(queries)}


def ratio(a, b):
    # The shell's timer counts whole milliseconds on small sheets.
    return a / b if b > 0 else float("nan")


def main():
    if not os.access(DRIVER, os.X_OK):
        sys.exit(f"no driver at {DRIVER} (build first)")
    csv = ensure_csv()
    db_file = os.path.join(WORK, f"select-{ROWS}-{os.getpid()}.sqlite")
    typed_csv = os.path.join(WORK, f"select-{ROWS}-{os.getpid()}.csv")
    try:
        print(f"importing {ROWS} rows into the driver ...", flush=True)
        table, ours, totals = run_ours(csv, db_file)
        queries = baseline_queries(table, totals)
        count_keys = [name for name, _, _ in FILTERS] + [name for name, _ in WIDE_FILTERS]
        count_filters = [f for _, _, f in FILTERS] + [f for _, f in WIDE_FILTERS]
        # The shell alone walks the sort column's index; DuckDB alone counts each filter (the
        # filtered page's total).
        index_queries = [(("on index", name), indexed_page_sql(table, order))
                         for name, order in SORTS if indexed(order)]
        count_queries = [(("count", name), count_sql(table, filters))
                         for name, _, filters in FILTERS]
        print("the same statements in the sqlite3 shell and in DuckDB ...", flush=True)
        shell, counts = run_shell(db_file, table, queries + index_queries,
                                  [count_sql(table, f) for f in count_filters], typed_csv)
        duck = run_duckdb(typed_csv, table, queries + count_queries)
    finally:
        for path in (db_file, db_file + "-wal", db_file + "-shm", typed_csv):
            if os.path.exists(path):
                os.remove(path)

    print(f"machine: {os.cpu_count()} cores; invoke_select of {LIMIT} rows x {FIELDS} fields, "
          f"{ROWS} rows; later pages best of {REPEATS}, first pages one run")
    print(f"{'target':<16} {'page':<34} {'offset':>8} {'ours ms':>8} {'shell ms':>9} "
          f"{'ratio':>6} {'duckdb ms':>9} {'ratio':>6}  goal")
    missed = 0

    def row(target, label, offset, key, goal_ms=None, goal_ratio=None, first=False):
        nonlocal missed
        a = ours[key]
        pick = "first" if first else "best"
        b = shell[key][pick]
        c = duck[key][pick] if key in duck else float("nan")
        goal = f"<= {goal_ms} ms" if goal_ms else f"<= {goal_ratio}x shell"
        met = a <= goal_ms if goal_ms else a <= goal_ratio * b
        missed += 0 if met else 1
        print(f"{target:<16} {label:<34} {offset:>8} {a:>8.1f} {b:>9.1f} {ratio(a, b):>6.2f} "
              f"{c:>9.1f} {ratio(a, c):>6.2f}  {goal}{'' if met else '  MISSED'}")

    row("5 after import", "default order", 0, "first page after import", goal_ms=100, first=True)
    for offset in (0, ROWS // 2, ROWS * 9 // 10):
        row("default order", "default order", offset, ("default order", offset), goal_ms=50)
    for name, _, _ in [(n, o, []) for n, o in SORTS] + FILTERS:
        row("2 new sort", name, 0, (name, "first"), goal_ms=300, first=True)
    for name, _, _ in [(n, o, []) for n, o in SORTS] + FILTERS:
        for offset in later_offsets(totals[name]):
            row("1 later page", name, offset, (name, offset), goal_ms=30)
    for name, _ in WIDE_FILTERS:
        row("8 filtered", name, WIDE_OFFSET, name, goal_ratio=2, first=True)
    print()
    print(f"{'target':<22} {'first page':<34} {'ours ms':>8} {'baseline':<26} {'ms':>8} "
          f"{'ratio':>6}  goal")

    def against(target, name, baseline, base_ms, goal):
        nonlocal missed
        a = ours[(name, "first")]
        r = ratio(a, base_ms)
        met = r <= goal
        missed += 0 if met else 1
        print(f"{target:<22} {name:<34} {a:>8.1f} {baseline:<26} {base_ms:>8.1f} {r:>6.2f}  "
              f"<= {goal}x{'' if met else '  MISSED'}")

    nan = {"first": float("nan")}
    for name, order in SORTS:
        if indexed(order):
            against("new sort, on an index", name, "shell, INDEXED BY",
                    shell[("on index", name)]["first"], 3)
    for name, order in SORTS:
        if not indexed(order):
            against("new sort, text", name, "DuckDB ORDER BY LIMIT",
                    duck.get((name, "first"), nan)["first"], 1.5)
    for name, _, _ in FILTERS:
        both = (duck.get((name, "first"), nan)["first"] +
                duck.get(("count", name), nan)["first"])
        against("new filter + total", name, "DuckDB page + COUNT", both, 2)
    print(f"first page after an edit (everything kept is rebuilt): "
          f"{ours['first page after an edit']:.1f} ms")
    for key, count in zip(count_keys, counts):
        same = "equal" if totals[key] == count else "DIFFERENT"
        print(f"filteredTotal of {key}: ours {totals[key]}, shell COUNT {count}: {same}")
        if totals[key] != count:
            missed += 1
    print(f"{missed} target(s) missed")


if __name__ == "__main__":
    main()
