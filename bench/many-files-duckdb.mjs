// The many-files benchmark's DuckDB baseline: creates one table from each of the given CSV
// files, one after another, in a fresh in-memory database, and prints the milliseconds from
// the first creation to the end of the last as "duckdb <ms>".
//   node bench/many-files-duckdb.mjs PATHS_FILE   (PATHS_FILE: one CSV path a line)
import { readFileSync } from 'node:fs';
import { DuckDBInstance } from '@duckdb/node-api';

const paths = readFileSync(process.argv[2], 'utf8').split('\n').filter((line) => line !== '');
const quote = (text) => `'${text.replaceAll("'", "''")}'`;

// Nothing is fetched at run time: extensions stay off.
const instance = await DuckDBInstance.create(':memory:', {
  autoinstall_known_extensions: 'false',
  autoload_known_extensions: 'false',
});
const connection = await instance.connect();
const start = process.hrtime.bigint();
for (const [k, path] of paths.entries()) {
  await connection.run(
    `CREATE TABLE t${k} AS SELECT * FROM read_csv(${quote(path)}, header = false, quote = '"', ` +
      `escape = '"')`,
  );
}
const ms = Number(process.hrtime.bigint() - start) / 1e6;
console.log(`duckdb ${ms.toFixed(1)}`);
