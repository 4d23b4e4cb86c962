// Figures of the command channel in the real program: the round trip of a tiny call, and a
// large answer (the SQL console's rows) from the call to the parsed value in the page. The
// baselines, measured in the same run: the same command through the command driver (the core
// alone, answer written to a pipe) and the page's own JSON.parse of the answer's text; what
// the page waits beyond their sum is the channel's cost.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { ROOT, launch, stopDisplay } from '../harness.mjs';

const DRIVER = process.env.GRIDLARK_DRIVER || join(ROOT, 'build/gridlark-driver');

function queryOf(rows) {
  return (
    `WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT ${rows}) ` +
    "SELECT x, 'some text of a cell', x * 0.5, 'another, longer text of a cell' FROM c"
  );
}

// Milliseconds from sending the request to the driver until its whole answer line arrived.
function timeDriver(query) {
  return new Promise((resolve, reject) => {
    const child = spawn(DRIVER, ['x.csv'], { stdio: ['pipe', 'pipe', 'inherit'] });
    let bytes = 0;
    let started = 0;
    child.stdout.on('data', (chunk) => {
      bytes += chunk.length;
      if (chunk.includes(10)) {
        const ms = performance.now() - started;
        child.stdin.end();
        resolve({ ms, bytes });
      }
    });
    child.on('error', reject);
    started = performance.now();
    child.stdin.write(JSON.stringify({ id: 1, cmd: 'invoke_query_console', args: { query } }) + '\n');
  });
}

const ROWS = Number(process.env.BENCH_ROWS || 300000);
const app = await launch();
try {
  const tiny = await app.execAsync(
    `const done = arguments[arguments.length - 1];
     (async () => {
       // The page's clock is coarse (about 1 ms): the mean over many calls is the figure.
       const calls = 500;
       // The page is still starting its interface right after the load; warm up first.
       for (let i = 0; i < calls; i++) await window.__wv.invoke('plugin:app|version', {});
       const t = performance.now();
       for (let i = 0; i < calls; i++) await window.__wv.invoke('plugin:app|version', {});
       const sequential = (performance.now() - t) / calls;
       const p = performance.now();
       await Promise.all(Array.from({ length: calls }, () => window.__wv.invoke('plugin:app|version', {})));
       const parallel = (performance.now() - p) / calls;
       return { sequential, parallel };
     })().then(done, (e) => done({ err: String(e) }));`,
  );
  const large = await app.execAsync(
    `const done = arguments[arguments.length - 1];
     (async () => {
       const query = arguments[0];
       const t = performance.now();
       const answer = await window.__wv.invoke('invoke_query_console', { query });
       const channel = performance.now() - t;
       const text = JSON.stringify({ ok: answer });
       const p = performance.now();
       JSON.parse(text);
       const parse = performance.now() - p;
       return { rows: answer.length, bytes: text.length, channel, parse };
     })().then(done, (e) => done({ err: String(e) }));`,
    queryOf(ROWS),
  );
  const core = await timeDriver(queryOf(ROWS));
  if (tiny.err || large.err) throw new Error(tiny.err || large.err);
  console.log('figure                                   ours        baseline    ratio');
  console.log(
    `tiny call, one at a time (mean)          ${tiny.sequential.toFixed(3)} ms   ` +
      `${tiny.parallel.toFixed(3)} ms (500 in flight, per call)   ${(tiny.sequential / tiny.parallel).toFixed(2)}x`,
  );
  const baseline = core.ms + large.parse;
  console.log(
    `large answer ${large.rows} rows, ${(large.bytes / 1e6).toFixed(1)} MB   ${large.channel.toFixed(0)} ms     ` +
      `${baseline.toFixed(0)} ms (core ${core.ms.toFixed(0)} + parse ${large.parse.toFixed(0)})   ` +
      `${(large.channel / baseline).toFixed(2)}x`,
  );
} finally {
  await app.close();
  await stopDisplay();
}
