#!/usr/bin/env bash
# Export benchmark: every row of a 1,000,000-row, 10-field sheet written as CSV by
# invoke_export through the driver (UTF-8, then Shift_JIS), against the sqlite3 shell writing
# the same rows from the same in-memory table with ".mode csv", and DuckDB's COPY ... TO of the
# same rows (bench/export-duckdb.mjs, every value quoted), in the same run.
# Goals: our UTF-8 time <= 1.5 x DuckDB's and <= 1.0 x the shell's; our Shift_JIS time <= 1.3 x
# our UTF-8 time.
#
# Environment: GRIDLARK_DRIVER (default build/gridlark-driver), BENCH_ROWS (default 1000000),
# BENCH_REPEATS (default 3; the best run of each side counts).
set -euo pipefail
cd "$(dirname "$0")/.."

driver=${GRIDLARK_DRIVER:-build/gridlark-driver}
rows=${BENCH_ROWS:-1000000}
[[ -x "$driver" ]] || { echo "no driver at $driver (build first)" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "the sqlite3 shell is needed (apt-get install sqlite3)" >&2; exit 1; }
[[ -d bench/node_modules/@duckdb/node-api ]] || { echo "DuckDB is needed (make bench-deps)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same sheet for both sides: the sheet layout with ten fields, typed columns left empty;
# integers, decimals, dates, date-times, text with commas and quotes, Japanese text (with
# halfwidth katakana) and empty values.
fields=""
for n in $(seq 1 10); do fields+=", col_$n TEXT, col_${n}_real REAL, col_${n}_date INTEGER"; done
create="CREATE TABLE S (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at INTEGER DEFAULT NULL$fields)"
fill="INSERT INTO S (ordinal, col_1, col_2, col_3, col_4, col_5, col_6, col_7, col_8, col_9, col_10) \
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows) \
SELECT i, i, printf('%.2f', i * 1.37), date('2020-01-01', '+' || (i % 3000) || ' days'), \
datetime('2020-01-01 08:00:00', '+' || (i * 37) || ' seconds'), 'item, \"quoted\" ' || i, \
'商品コード' || (i % 997), CASE WHEN i % 7 = 0 THEN '' ELSE 'ｱｲｳ' || (i % 13) END, \
'abc' || (i * 7 % 1000), substr('東京都大阪府名古屋市', 1 + i % 6, 4), 'note ' || i FROM n"
# The sheet's own indexes, as every sheet has them.
indexes=("CREATE INDEX S_index ON S (id)" "CREATE INDEX S_ordinal_index ON S (ordinal)"
  "CREATE INDEX S_deleted_at_index ON S (deleted_at)")
columns='"col_1","col_2","col_3","col_4","col_5","col_6","col_7","col_8","col_9","col_10"'
select="SELECT col_1, col_2, col_3, col_4, col_5, col_6, col_7, col_8, col_9, col_10 FROM S \
WHERE +deleted_at IS NULL ORDER BY ordinal ASC, id ASC"

json_text() { # a shell text as a JSON string
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  printf '"%s"' "$s"
}

now_ns() { date +%s%N; }

# --- ours: one driver session, the sheet built with invoke_query_console
coproc DRIVER { "$driver" 2>"$work/driver.err"; }
send() { printf '%s\n' "$1" >&"${DRIVER[1]}"; }
answer() { # waits for the answer line of request $1
  local line
  while read -r line <&"${DRIVER[0]}"; do
    [[ $line == "{\"id\":$1,"* ]] && { [[ $line == *'"err"'* ]] && { echo "driver: $line" >&2; return 1; }; return 0; }
  done
  echo "driver ended early" >&2; return 1
}
finish_event() {
  local line
  while read -r line <&"${DRIVER[0]}"; do
    [[ $line == *'"emit-error"'* ]] && { echo "export failed: $line" >&2; return 1; }
    [[ $line == *'"emit-finish"'* ]] && return 0
  done
  echo "driver ended early" >&2; return 1
}

send "{\"id\":1,\"cmd\":\"invoke_query_console\",\"args\":{\"query\":$(json_text "$create")}}"; answer 1
send "{\"id\":2,\"cmd\":\"invoke_query_console\",\"args\":{\"query\":$(json_text "$fill")}}"; answer 2
for index in "${indexes[@]}"; do
  send "{\"id\":2,\"cmd\":\"invoke_query_console\",\"args\":{\"query\":$(json_text "$index")}}"; answer 2
done

our_export() { # id encoding file → milliseconds
  local start end
  start=$(now_ns)
  send "{\"id\":$1,\"cmd\":\"invoke_export\",\"args\":{\"filename\":\"$3\",\"table\":\"S\",\"columns\":[$columns],\"limit\":0,\"offset\":0,\"encoding\":\"$2\",\"bom\":true,\"quoteAll\":true,\"lineEnding\":\"\\\\r\\\\n\",\"all\":true}}"
  answer "$1"
  finish_event
  end=$(now_ns)
  echo $(( (end - start) / 1000000 ))
}
# The machine is shared, so each side runs $repeats times, interleaved, and the best run counts.
repeats=${BENCH_REPEATS:-3}
best() { local m=$1; shift; for v in "$@"; do ((v < m)) && m=$v; done; echo "$m"; }
utf8_runs=(); sjis_runs=()
id=3
for ((r = 0; r < repeats; r++)); do
  utf8_runs+=("$(our_export $((id++)) UTF-8 "$work/ours-utf8.csv")")
  sjis_runs+=("$(our_export $((id++)) Shift-JIS "$work/ours-sjis.csv")")
done
ours_utf8=$(best "${utf8_runs[@]}")
ours_sjis=$(best "${sjis_runs[@]}")
exec {DRIVER[1]}>&-
wait "$DRIVER_PID" || true

# --- the sqlite3 shell: same table in memory, only the export timed (".timer" around it)
shell_script="$create;
$fill;
${indexes[0]};
${indexes[1]};
${indexes[2]};
.mode csv
.once $work/rows.csv
SELECT id, ordinal, col_1, col_2, col_3, col_4, col_5, col_6, col_7, col_8, col_9, col_10 FROM S ORDER BY id;
.timer on"
for ((r = 0; r < repeats; r++)); do
  shell_script+="
.once $work/shell.csv
$select;"
done
shell_out=$(sqlite3 :memory: <<<"$shell_script")
mapfile -t shell_runs < <(awk '/Run Time: real/ {printf "%d\n", $4 * 1000}' <<<"$shell_out" | tail -n "$repeats")
shell_ms=$(best "${shell_runs[@]}")

# --- DuckDB: the rows the shell wrote to rows.csv, loaded into its own in-memory table
mapfile -t duckdb_runs < <(node bench/export-duckdb.mjs "$work/rows.csv" "$work/duckdb.csv" "$repeats" | awk '/^duckdb / {print $2}')
[[ ${#duckdb_runs[@]} -eq $repeats ]] || { echo "the DuckDB baseline did not run" >&2; exit 1; }
duckdb_ms=$(best "${duckdb_runs[@]}")

lines=$(wc -l <"$work/ours-utf8.csv")
[[ $lines -eq $rows ]] || { echo "ours wrote $lines lines, expected $rows" >&2; exit 1; }
[[ $(wc -l <"$work/shell.csv") -eq $rows ]] || { echo "the shell wrote a different row count" >&2; exit 1; }
[[ $(wc -l <"$work/duckdb.csv") -eq $rows ]] || { echo "DuckDB wrote a different row count" >&2; exit 1; }

size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1048576 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-34s %10s %10s\n' "export of $rows rows x 10 fields" "wall ms" "MiB"
printf '%-34s %10d %10s\n' "gridlark UTF-8 (BOM, quote all)" "$ours_utf8" "$(size_mb "$work/ours-utf8.csv")"
printf '%-34s %10d %10s\n' "gridlark Shift_JIS (quote all)" "$ours_sjis" "$(size_mb "$work/ours-sjis.csv")"
printf '%-34s %10d %10s\n' "sqlite3 shell .mode csv" "$shell_ms" "$(size_mb "$work/shell.csv")"
printf '%-34s %10d %10s\n' "DuckDB COPY TO (force quote)" "$duckdb_ms" "$(size_mb "$work/duckdb.csv")"
echo "runs (ms): UTF-8 ${utf8_runs[*]}; Shift_JIS ${sjis_runs[*]}; shell ${shell_runs[*]}; DuckDB ${duckdb_runs[*]}"
printf 'ratio UTF-8 / DuckDB:     %s (goal <= 1.5)\n' "$(ratio "$ours_utf8" "$duckdb_ms")"
printf 'ratio UTF-8 / shell:      %s (goal <= 1.0)\n' "$(ratio "$ours_utf8" "$shell_ms")"
printf 'ratio Shift_JIS / UTF-8:  %s (goal <= 1.3)\n' "$(ratio "$ours_sjis" "$ours_utf8")"
