#!/usr/bin/env python3
"""Page selection benchmark: invoke_select through the driver against the plain page
algorithm (count, page with LIMIT/OFFSET, ROW_NUMBER positions) run by the sqlite3 shell on
the same 1,000,000-row, 10-field sheet in the same run. Prints a table of our time, the
shell's time and the ratio for each offset and each kind of page (default order, a sort on a
typed column, a filter). Goals: <= 50 ms in the default order, <= 300 ms sorted or filtered.

Environment: GRIDLARK_DRIVER (default build/gridlark-driver), BENCH_ROWS (default 1000000),
BENCH_REPEATS (default 3; the best run counts)."""
import json
import os
import re
import subprocess
import sys
import time

DRIVER = os.environ.get("GRIDLARK_DRIVER", "build/gridlark-driver")
ROWS = int(os.environ.get("BENCH_ROWS", "1000000"))
REPEATS = int(os.environ.get("BENCH_REPEATS", "3"))
LIMIT = 1000
FIELDS = 10

columns_ddl = "".join(
    f", col_{n} TEXT, col_{n}_real REAL, col_{n}_date INTEGER" for n in range(1, FIELDS + 1))
# Every sheet table is created after the table settings block; both sides run it.
SETTINGS = ["PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL",
            "PRAGMA temp_store = MEMORY", "PRAGMA cache_size = -64000",
            "PRAGMA locking_mode = EXCLUSIVE"]
CREATE = ("CREATE TABLE S (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, "
          "deleted_at INTEGER DEFAULT NULL" + columns_ddl + ")")
# Texts and numbers in every field; the second field's number runs in a scrambled order so a
# sort on it is not the sheet order; every 1000th row is deleted so positions are not offsets.
FILL = ("INSERT INTO S (ordinal, deleted_at, col_1, col_2, col_2_real, col_3, col_4, col_5, "
        "col_6, col_7, col_8, col_9, col_10) "
        f"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {ROWS}) "
        "SELECT i, CASE WHEN i % 1000 = 0 THEN 1700000000 END, 'row ' || i, "
        "printf('%.1f', (i * 7919 % 100000) / 10.0), (i * 7919 % 100000) / 10.0, "
        "'商品コード' || (i % 997), date('2020-01-01', '+' || (i % 3000) || ' days'), "
        "'abc' || (i * 7 % 1000), 'note, \"quoted\" ' || i, 'ｱｲｳ' || (i % 13), "
        "substr('東京都大阪府名古屋市', 1 + i % 6, 4), i * 3, 'end' FROM n")
INDEXES = ["CREATE INDEX S_index ON S (id)", "CREATE INDEX S_ordinal_index ON S (ordinal)",
           "CREATE INDEX S_deleted_at_index ON S (deleted_at)"] + [
    f"CREATE INDEX IF NOT EXISTS index_S_col_{n}_{kind} ON S(col_{n}_{kind})"
    for kind in ("real", "date") for n in range(1, FIELDS + 1)]
COLUMNS = [f"col_{n}" for n in range(1, FIELDS + 1)]
OFFSETS = [0, ROWS // 4, ROWS // 2, ROWS * 9 // 10, ROWS - ROWS // 1000 - LIMIT]
KINDS = {
    "default order": ({}, []),
    "sort col_2_real": ({"col_2_real": "asc"}, []),
    "filter col_2_real": ({}, [{"column": "col_2_real", "operator": ">", "value": "'2500'"}]),
}


class Driver:
    def __init__(self):
        self.proc = subprocess.Popen([DRIVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=1 << 20)
        self.next_id = 1

    def call(self, cmd, args):
        request_id = self.next_id
        self.next_id += 1
        line = json.dumps({"id": request_id, "cmd": cmd, "args": args}, ensure_ascii=False)
        start = time.perf_counter()
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()
        while True:
            answer = self.proc.stdout.readline()
            if not answer:
                sys.exit("driver ended early")
            if answer.startswith(b'{"id":%d,' % request_id):
                break
        elapsed = (time.perf_counter() - start) * 1000
        parsed = json.loads(answer)
        if "err" in parsed:
            sys.exit(f"{cmd} failed: {parsed['err']}")
        return parsed["ok"], elapsed

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def page_offset(offset, filters):
    # The filter keeps about three quarters of the rows; its offsets stay inside them.
    return offset * 7 // 10 if filters else offset


def page_args(offset, order, filters):
    return {"table": "S", "columns": COLUMNS, "offset": page_offset(offset, filters), "limit": LIMIT,
            "order": order, "filters": filters}


def shell_sql(offset, order, filters):
    """The plain algorithm's three statements, as the shell runs them."""
    where = "".join(f"\"{f['column']}\" {f['operator']} {f['value']} AND " for f in filters)
    order_by = ", ".join(f"\"{c}\" {d}" for c, d in order.items()) or "ordinal"
    cols = ", ".join(f'"{c}"' for c in COLUMNS)
    page = (f"SELECT id, ordinal, {cols} FROM \"S\" WHERE {where}deleted_at IS NULL "
            f"ORDER BY {order_by} LIMIT {LIMIT} OFFSET {page_offset(offset, filters)}")
    # The positions numbered over every live row, then matched to the page's ids.
    positions = ("SELECT id, ordinal_id FROM (SELECT id, ROW_NUMBER() OVER (ORDER BY ordinal "
                 "ASC, id ASC) AS ordinal_id FROM \"S\" WHERE deleted_at IS NULL) WHERE id IN "
                 f"(SELECT id FROM ({page}))")
    return ["SELECT COUNT(*) FROM \"S\" WHERE deleted_at IS NULL;", page + ";", positions + ";"]


def main():
    if not os.access(DRIVER, os.X_OK):
        sys.exit(f"no driver at {DRIVER} (build first)")
    print(f"building the {ROWS}-row sheet in both ...", flush=True)
    driver = Driver()
    for sql in SETTINGS + [CREATE, FILL] + INDEXES:
        driver.call("invoke_query_console", {"query": sql})

    ours = {}
    first_page = None
    for r in range(REPEATS):
        for kind, (order, filters) in KINDS.items():
            for offset in OFFSETS:
                page, ms = driver.call("invoke_select", page_args(offset, order, filters))
                if first_page is None:
                    first_page = ms  # pays for building the kept positions once
                    page, ms = driver.call("invoke_select", page_args(offset, order, filters))
                if len(page["ids"]) != LIMIT or page["total"] != ROWS - ROWS // 1000:
                    sys.exit(f"unexpected page for {kind} at {offset}")
                key = (kind, offset)
                ours[key] = min(ours.get(key, ms), ms)
    # After an edit the next page rebuilds what is kept, once.
    driver.call("invoke_update", {"table": "S", "list": ["UPDATE S SET col_1 = 'x' WHERE id = 5"]})
    _, after_edit = driver.call("invoke_select", page_args(ROWS // 2, {}, []))
    driver.close()

    script = [p + ";" for p in SETTINGS] + [CREATE + ";", FILL + ";"] + [i + ";" for i in INDEXES] + [".output /dev/null",
                                                                        ".timer on"]
    order_of_runs = []
    for r in range(REPEATS):
        for kind, (order, filters) in KINDS.items():
            for offset in OFFSETS:
                script += shell_sql(offset, order, filters)
                order_of_runs.append((kind, offset))
    out = subprocess.run(["sqlite3", ":memory:"], input="\n".join(script), text=True,
                         capture_output=True, check=True)
    times = [float(t) * 1000 for t in re.findall(r"Run Time: real ([0-9.]+)", out.stdout + out.stderr)]
    times = times[-3 * len(order_of_runs):]
    shell = {}
    for i, key in enumerate(order_of_runs):
        total = sum(times[3 * i:3 * i + 3])
        shell[key] = min(shell.get(key, total), total)

    print(f"machine: {os.cpu_count()} cores; invoke_select of {LIMIT} rows x {FIELDS} fields, "
          f"{ROWS} rows, best of {REPEATS}")
    print(f"{'page':<20} {'offset':>8} {'ours ms':>9} {'shell ms':>9} {'ratio':>7}  goal")
    for kind in KINDS:
        goal = 50 if kind == "default order" else 300
        for offset in OFFSETS:
            a, b = ours[(kind, offset)], shell[(kind, offset)]
            print(f"{kind:<20} {offset:>8} {a:>9.1f} {b:>9.1f} {a / b:>7.3f}  <= {goal} ms"
                  f"{'' if a <= goal else '  MISSED'}")
    print(f"first page after the build (keeps positions): {first_page:.1f} ms; "
          f"first page after an edit: {after_edit:.1f} ms")


if __name__ == "__main__":
    main()
