#!/usr/bin/env python3
"""Import benchmark: imports the generated CSV through the command driver and builds the same
end state with the sqlite3 shell in the same run, then prints our figure, the baseline and the
ratio.

Usage: bench_import.py DRIVER CSV [WORKDIR]
Figures: import wall time (invoke_open to "emit-open"), time to "emit-first", peak RSS of the
driver minus the database's own memory (in memory mode: the database's pages; in file mode: the
page cache it may hold), and the sqlite3 shell's time for .import into a text table, INSERT ...
SELECT into the sheet layout with typed columns, and the same indexes.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import time

FIELDS = 10
# The page cache that the table settings give a connection (cache_size = -64000: KiB).
PAGE_CACHE_BYTES = 64000 * 1024


class Driver:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     bufsize=0)
        self.next_id = 1
        self.events = []

    def send(self, cmd, args):
        rid = self.next_id
        self.next_id += 1
        line = json.dumps({"id": rid, "cmd": cmd, "args": args}) + "\n"
        self.proc.stdin.write(line.encode())
        return rid

    def read(self):
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("driver ended")
        return json.loads(line)

    def call(self, cmd, args):
        rid = self.send(cmd, args)
        while True:
            msg = self.read()
            if "event" in msg:
                self.events.append((time.monotonic(), msg))
                continue
            if msg.get("id") == rid:
                if "err" in msg:
                    raise RuntimeError(f"{cmd}: {msg['err']}")
                return msg["ok"]

    def wait_event(self, name):
        for i, (t, msg) in enumerate(self.events):
            if msg["event"] == name:
                del self.events[i]
                return t, msg
        while True:
            msg = self.read()
            if "event" in msg:
                if msg["event"] == "emit-error":
                    raise RuntimeError(f"import failed: {msg['payload']}")
                if msg["event"] == name:
                    return time.monotonic(), msg
                self.events.append((time.monotonic(), msg))

    def peak_rss(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        return 0

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def checksum_sql(table):
    # Sums of REAL values are printed to two places: the two SQLite versions sum and print
    # floating-point values with different care for the last digits. The date columns hold
    # integers, whose sums pass 2^53 on large files, so they are summed exactly as integers.
    reals = [f"printf('%.2f', total({c}))" for c in ("col_2_real", "col_3_real")]
    exact = [f"sum({c})" for c in ("col_4_date", "col_5_date", "length(col_6)", "length(col_7)")]
    sums = " || ' ' || ".join(reals + exact)
    return (f"SELECT count(*) || ' ' || count(col_2_real) || ' ' || count(col_8_real) || ' ' || "
            f"count(col_10_real) || ' ' || count(col_4_date) || ' ' || {sums} FROM {table}")


def import_with_driver(driver_path, csv, file_db=None):
    d = Driver(driver_path)
    if file_db:
        d.call("invoke_to_file_base", {"file": file_db})
    start = time.monotonic()
    table = d.call("invoke_open", {"file": csv})
    first, _ = d.wait_event("emit-first")
    opened, _ = d.wait_event("emit-open")
    peak = d.peak_rss()
    rows = d.call("invoke_query_console",
                  {"query": "SELECT page_count * page_size FROM pragma_page_count(), "
                            "pragma_page_size()"})
    db_bytes = int(rows[0][0])
    check = d.call("invoke_query_console", {"query": checksum_sql(table)})[0][0]
    d.close()
    return {"wall": opened - start, "first": first - start, "peak": peak, "db": db_bytes,
            "check": check}


def final_index_phase(driver_path, csv, rows, work):
    """The import's final index phase as a window sees it. A small sheet is opened first; after
    "emit-first" a probe goes out every 20 ms: a page of that other sheet (invoke_select, which
    needs the lock), then invoke_info of the importing sheet. The probes sent after an info has
    counted every row, and before "emit-open", ran during the index builds: the longest of
    their waits is the longest a command waits there, to be set beside the longest single index
    build. The earlier probes give how long a command waits while the rows go in; the same
    probe sent before the import gives the idle figure they are compared with."""
    d = Driver(driver_path)
    small = os.path.join(work, "index-phase-other.csv")
    with open(small, "w", encoding="utf-8") as f:
        f.write("".join(f"{i},name {i}\n" for i in range(1, 501)))
    other = d.call("invoke_open", {"file": small})
    d.wait_event("emit-open")
    page = {"table": other, "columns": ["col_1", "col_2"], "offset": 0, "limit": 100,
            "order": {}, "filters": []}
    opened = [None]

    def timed(cmd, args):
        rid = d.send(cmd, args)
        sent = time.monotonic()
        while True:
            msg = d.read()
            if msg.get("event") == "emit-open":
                opened[0] = time.monotonic()
            elif msg.get("event") == "emit-error":
                raise RuntimeError(f"import failed: {msg['payload']}")
            elif msg.get("id") == rid:
                if "err" in msg:
                    raise RuntimeError(f"{cmd}: {msg['err']}")
                return sent, time.monotonic(), msg["ok"]

    idle = []
    for _ in range(20):
        sent, answered, _ = timed("invoke_select", page)
        idle.append(answered - sent)
    # The small sheet's own "emit-first" is not the import's.
    d.events.clear()
    table = d.call("invoke_open", {"file": csv})
    d.wait_event("emit-first")
    waits, phase_waits = [], []
    all_in = None  # when an info first counted every row
    while True:
        sent, answered, _ = timed("invoke_select", page)
        # A probe still out when "emit-open" came waited for the last build (or, were the
        # indexes built in one hold, for all of them).
        in_phase = all_in is not None or opened[0] is not None
        (phase_waits if in_phase else waits).append(answered - sent)
        if opened[0] is not None:
            break
        _, counted, info = timed("invoke_info", {"table": table})
        if opened[0] is not None:
            break
        if all_in is None and info["total"] >= rows:
            all_in = counted
        time.sleep(0.02)
    d.close()
    phase = opened[0] - all_in if all_in is not None else float("nan")
    return {"phase": phase, "waits": sorted(waits), "phase_waits": sorted(phase_waits),
            "idle": sorted(idle)}


def number_case(c):
    s = f"(CASE WHEN substr({c},1,1)='-' THEN substr({c},2) ELSE {c} END)"
    return (f"CASE WHEN {s} GLOB '[0-9]*' AND {s} NOT GLOB '*[^0-9.]*' AND {s} NOT GLOB '*.*.*' "
            f"AND {s} NOT GLOB '*.' AND {s} NOT GLOB '*.' THEN CAST({c} AS REAL) END")


def date_case(c):
    t = f"trim({c})"
    d = "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]"
    return (f"CASE WHEN {t} GLOB '{d}' OR {t} GLOB '{d} [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "
            f"THEN unixepoch({t}) END")


def shell_script(csv, table):
    n = range(1, FIELDS + 1)
    out = [".mode csv", "CREATE TABLE raw(" + ", ".join(f"c{i}" for i in n) + ");",
           f".import '{csv}' raw"]
    out.append(f'CREATE TABLE "{table}" (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, '
               "deleted_at INTEGER DEFAULT NULL, "
               + ", ".join(f'"col_{i}" TEXT' for i in n) + ", "
               + ", ".join(f"col_{i}_real REAL" for i in n) + ", "
               + ", ".join(f"col_{i}_date INTEGER" for i in n) + ");")
    cols = (["ordinal"] + [f"col_{i}" for i in n] + [f"col_{i}_real" for i in n]
            + [f"col_{i}_date" for i in n])
    vals = (["rowid"] + [f"c{i}" for i in n] + [number_case(f"c{i}") for i in n]
            + [date_case(f"c{i}") for i in n])
    out.append(f'INSERT INTO "{table}" (' + ", ".join(cols) + ") SELECT " + ", ".join(vals)
               + " FROM raw;")
    out.append(f'CREATE INDEX "{table}_index" ON "{table}" (id);')
    out.append(f'CREATE INDEX "{table}_ordinal_index" ON "{table}" (ordinal);')
    out.append(f'CREATE INDEX "{table}_deleted_at_index" ON "{table}" (deleted_at);')
    # The field indexes are timed on their own: the baseline of the import's final phase.
    out.append(".timer on")
    out += [f"CREATE INDEX index_{table}_col_{i}_real ON {table}(col_{i}_real);" for i in n]
    out += [f"CREATE INDEX index_{table}_col_{i}_date ON {table}(col_{i}_date);" for i in n]
    out.append(".timer off")
    out.append(".timer on")
    out.append(".mode list")
    out.append(checksum_sql(table) + ";")
    return "\n".join(out) + "\n"


def import_with_shell(csv):
    script = shell_script(csv, "Tshellbase")
    start = time.monotonic()
    done = subprocess.run(["sqlite3", ":memory:"], input=script.encode(), capture_output=True,
                          check=True)
    wall = time.monotonic() - start
    text = done.stdout.decode()
    # The checksum query is not part of the end state: its own time (the last) is taken off.
    times = [float(t) for t in re.findall(r"Run Time: real ([0-9.]+)", text)]
    if times:
        wall -= times[-1]
    check = next(line for line in text.splitlines() if not line.startswith("Run Time")).strip()
    return {"wall": wall, "check": check, "indexes": sum(times[:-1]),
            "longest_index": max(times[:-1], default=float("nan"))}


def mib(n):
    return n / (1024 * 1024)


def main():
    driver, csv = sys.argv[1], sys.argv[2]
    work = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="gridlark-bench-")
    size = os.path.getsize(csv)
    print(f"import benchmark: {csv} ({mib(size):.0f} MiB)")
    ours = import_with_driver(driver, csv)
    base = import_with_shell(csv)
    file_db = os.path.join(work, "bench-file-mode.db")
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(file_db + suffix):
            os.remove(file_db + suffix)
    in_file = import_with_driver(driver, csv, file_db)
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(file_db + suffix):
            os.remove(file_db + suffix)

    same = ours["check"] == base["check"] == in_file["check"]
    print(f"{'figure':44} {'ours':>10} {'baseline':>10} {'ratio':>7}")
    print(f"{'import wall time, memory mode (s)':44} {ours['wall']:10.2f} {base['wall']:10.2f} "
          f"{ours['wall'] / base['wall']:7.2f}   (goal <= 0.60)")
    print(f"{'import wall time, file mode (s)':44} {in_file['wall']:10.2f} {base['wall']:10.2f} "
          f"{in_file['wall'] / base['wall']:7.2f}")
    print(f"{'invoke_open to emit-first, memory mode (ms)':44} {ours['first'] * 1000:10.1f}"
          f" {'':10} {'':7}   (goal <= 100)")
    print(f"{'invoke_open to emit-first, file mode (ms)':44} {in_file['first'] * 1000:10.1f}")
    over = ours["peak"] - ours["db"]
    print(f"{'memory mode: peak RSS (MiB)':44} {mib(ours['peak']):10.1f}")
    print(f"{'memory mode: database pages (MiB)':44} {mib(ours['db']):10.1f}")
    print(f"{'memory mode: peak RSS - database (MiB)':44} {mib(over):10.1f}   (goal <= 100)")
    print(f"{'file mode: peak RSS (MiB)':44} {mib(in_file['peak']):10.1f}")
    print(f"{'file mode: peak RSS - page cache (MiB)':44} "
          f"{mib(in_file['peak'] - PAGE_CACHE_BYTES):10.1f}   (goal <= 100)")
    rows = int(ours["check"].split()[0])
    probes = final_index_phase(driver, csv, rows, work)
    phase = probes["phase"]
    print(f"{'final index phase, memory mode (s)':44} {phase:10.2f} {base['indexes']:10.2f} "
          f"{phase / base['indexes']:7.2f}   (baseline: the shell's same 20 indexes)")
    waits, idle, phase_waits = probes["waits"], probes["idle"], probes["phase_waits"]
    idle_ms = idle[len(idle) // 2] * 1000
    if waits:
        for label, value in (("median", waits[len(waits) // 2]), ("longest", waits[-1])):
            ms = value * 1000
            print(f"{'command wait while rows go in, ' + label + ' (ms)':44} {ms:10.1f} "
                  f"{idle_ms:10.1f} {ms / idle_ms:7.1f}   (baseline: the same command idle)")
    longest_index_ms = base["longest_index"] * 1000
    if phase_waits:
        ms = phase_waits[-1] * 1000
        print(f"{'other sheet page during index phase, longest':44} {ms:10.1f} "
              f"{longest_index_ms:10.1f} {ms / longest_index_ms:7.2f}   (baseline: the shell's "
              f"longest single index build; {len(phase_waits)} pages in the phase)")
    else:
        print(f"{'other sheet page during index phase, longest':44} {'none':>10} "
              f"{longest_index_ms:10.1f}   (no page was answered inside the phase)")
    print(f"end state equal to the shell's: {'yes' if same else 'NO'}")
    if not same:
        print(f"  ours:     {ours['check']}\n  file:     {in_file['check']}\n"
              f"  baseline: {base['check']}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
