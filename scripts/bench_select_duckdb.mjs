// The page selection benchmark's DuckDB baseline: loads the typed CSV that bench_select.py
// wrote from the sheet, then runs each query and prints the milliseconds of its first run and
// of its best run as one JSON object on standard output.
// Usage: node bench_select_duckdb.mjs JOB.json   (JOB: {csv, columns: {name: type}, repeats,
// queries: {key: sql}})
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import path from "node:path";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "..", "bench", "package.json"));
const { DuckDBInstance } = require("@duckdb/node-api");

const job = JSON.parse(readFileSync(process.argv[2], "utf8"));
// Nothing is fetched at run time: extensions stay off.
const instance = await DuckDBInstance.create(":memory:", {
  autoinstall_known_extensions: "false",
  autoload_known_extensions: "false",
});
const conn = await instance.connect();
const columns = Object.entries(job.columns)
  .map(([name, type]) => `'${name}': '${type}'`)
  .join(", ");
await conn.run(
  `CREATE TABLE S AS SELECT * FROM read_csv('${job.csv}', header = true, columns = {${columns}})`,
);
const out = {};
for (const [key, sql] of Object.entries(job.queries)) {
  let first = 0;
  let best = Infinity;
  for (let r = 0; r < job.repeats; r++) {
    const start = performance.now();
    const reader = await conn.runAndReadAll(sql);
    reader.getRows();
    const ms = performance.now() - start;
    if (r === 0) first = ms;
    best = Math.min(best, ms);
  }
  out[key] = { first, best };
}
process.stdout.write(JSON.stringify(out) + "\n");
