// The export benchmark's DuckDB baseline: loads the sheet's rows (id, ordinal and the ten text
// fields, as the sqlite3 shell wrote them, in sheet order) into an in-memory table, then times
// COPY of every live row to a CSV file with every value quoted, REPEATS times; prints one line
// per run: "duckdb <ms>". DuckDB keeps the order in which the rows were loaded, which is the
// sheet order, so it is asked for no sort.
//   node bench/export-duckdb.mjs ROWS_CSV OUT_CSV REPEATS
import { DuckDBInstance } from '@duckdb/node-api';

const [input, output, repeatsText] = process.argv.slice(2);
const repeats = Number(repeatsText ?? 3);
const quote = (text) => `'${text.replaceAll("'", "''")}'`;
const fields = Array.from({ length: 10 }, (_, i) => `col_${i + 1}`);

const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
const columns = { id: 'BIGINT', ordinal: 'DOUBLE' };
for (const f of fields) columns[f] = 'VARCHAR';
const spec = Object.entries(columns)
  .map(([name, type]) => `'${name}': '${type}'`)
  .join(', ');
await connection.run(
  `CREATE TABLE S AS SELECT *, CAST(NULL AS BIGINT) AS deleted_at FROM read_csv(${quote(input)}, ` +
    `header = false, columns = {${spec}}, quote = '"', escape = '"') ORDER BY ordinal, id`,
);
const copy =
  `COPY (SELECT ${fields.join(', ')} FROM S WHERE deleted_at IS NULL) ` +
  `TO ${quote(output)} (FORMAT csv, HEADER false, FORCE_QUOTE *)`;
for (let r = 0; r < repeats; r++) {
  const start = process.hrtime.bigint();
  await connection.run(copy);
  console.log(`duckdb ${Number((process.hrtime.bigint() - start) / 1000000n)}`);
}
connection.closeSync();
