// The SQL console window in the real program: `SELECT *` of a sheet of 100,000 rows of ten
// fields, from the click on "実行" to the answer's grid drawn. The baseline, measured in the
// same runs: the native answer, the console's own elapsed badge (the call to its parsed
// answer); what the window adds is the difference. The figure is also set against the command
// alone (below), which is what the window is held to: within 1.5 times of it.
//
// It then splits the answer's road in the same run: the command alone (the same query on the
// same rows through the command driver, answered over a pipe), the same call from the
// console's page with its text left unparsed (the command and the web view's channel), and
// the parsing of that text in the page.
//
//   node e2e/bench/consoleAnswer.mjs [rows, default 100000]
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { Key } from 'selenium-webdriver';
import { ROOT, launch, makeTempDir, stopDisplay } from '../harness.mjs';
import { activeTable, openConsoleWindow } from '../gridPage.mjs';

const ROWS = Number(process.argv[2] || 100000);
const RUNS = 3;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

function writeSheet(path, rows) {
  const lines = [];
  for (let i = 1; i <= rows; i++) {
    lines.push(
      `${i},name${i},${(i * 37) % 1000}.5,2024-01-${String((i % 28) + 1).padStart(2, '0')},東京${i % 50},x${i % 7},${i * 3},text of row ${i},${i % 2 ? 'yes' : 'no'},last`,
    );
  }
  writeFileSync(path, `${lines.join('\r\n')}\r\n`);
}

// Clicks "実行" and notes in the page the milliseconds until the new answer's tab is active, its
// grid shows the first row and the overlay is gone, with the elapsed badge of that run. The
// page checks at every frame, so the figure does not wait for the driver's next look.
const RUN_TO_GRID = `
  const tabs = () => document.querySelectorAll('#sql-editor-tabs [role="tab"]').length;
  const before = tabs();
  window.__benchRun = null;
  const start = performance.now();
  document.querySelector('[data-testid="run-button"]').click();
  const poll = () => {
    const active = document.querySelector('#sql-editor-tabs [role="tab"].active');
    const cell = document.querySelector('[data-testid="result-grid"] .ht_master .htCore tbody tr td');
    if (tabs() > before && active && active.textContent.includes('結果 #' + before) && cell &&
        !document.body.textContent.includes('データを処理しています...')) {
      requestAnimationFrame(() => {
        window.__benchRun = { ms: performance.now() - start, badge: document.querySelector('[data-testid="elapsed-badge"]').textContent };
      });
    } else requestAnimationFrame(poll);
  };
  poll();`;

// The same call from the page straight through the web view's channel: the milliseconds until
// its answer's text has arrived, and those of parsing it.
const RAW_CALL = `
  const done = arguments[arguments.length - 1];
  const start = performance.now();
  window.webkit.messageHandlers.wvInvoke.postMessage(JSON.stringify({ cmd: 'invoke_query_console', args: { query: arguments[0] } }))
    .then((text) => {
      const arrived = performance.now();
      const rows = JSON.parse(text).ok.length;
      done({ channel: arrived - start, parse: performance.now() - arrived, rows });
    }, (e) => done({ error: String(e) }));`;

// The command alone: the driver opens the same file and answers the same query, timed from the
// request written to its answer's line read.
async function driverAnswer(csv, queryOf, runs) {
  const driver = spawn(process.env.GRIDLARK_DRIVER || join(ROOT, 'build/gridlark-driver'), [], {
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const lines = createInterface({ input: driver.stdout, crlfDelay: Infinity })[Symbol.asyncIterator]();
  let opened = false;
  const next = async (match) => {
    for (;;) {
      const { value, done } = await lines.next();
      if (done) throw new Error('the driver ended early');
      // The import's "emit-open" may come before or after the answer that started it.
      if (value.startsWith('{"event":"emit-open"')) opened = true;
      if (match(value)) return value;
    }
  };
  let id = 0;
  const call = async (cmd, args) => {
    const prefix = `{"id":${++id},`;
    driver.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
    const line = await next((value) => value.startsWith(prefix));
    if (line.startsWith(`${prefix}"err"`)) throw new Error(`${cmd}: ${line.slice(0, 200)}`);
    return line;
  };
  try {
    const table = JSON.parse(await call('invoke_open', { file: csv })).ok;
    if (!opened) await next(() => opened);
    const times = [];
    for (let i = 0; i < runs; i++) {
      const start = performance.now();
      await call('invoke_query_console', { query: queryOf(table) });
      times.push(performance.now() - start);
    }
    return times;
  } finally {
    driver.stdin.end();
    driver.kill();
  }
}

async function run(app) {
  await app.exec(RUN_TO_GRID);
  return app.waitFor(async () => app.exec('return window.__benchRun'), {
    timeout: 300000,
    interval: 250,
    message: 'the answer shown',
  });
}

const dir = makeTempDir('gridlark-bench-');
const csv = join(dir, 'rows.csv');
writeSheet(csv, ROWS);
const app = await launch({ args: [csv], timeout: 60000 });
try {
  await app.waitFor(
    async () =>
      app.exec(`return !document.querySelector('.sheet-tab .spinner') && !!document.querySelector('.sheet-grid .ht_master .htCore tbody tr td')
        && !document.querySelector('[data-testid="loading-overlay"]')`),
    { timeout: 600000, interval: 500, message: 'the sheet imported' },
  );
  const table = await activeTable(app);
  await openConsoleWindow(app);
  const query = `SELECT * FROM ${table}`;
  await app.waitFor(
    async () => {
      await (await app.waitForElement('.monaco-editor .view-lines', 60000)).click();
      return app.exec(`return !!(document.activeElement && document.activeElement.closest('.monaco-editor'))`);
    },
    { timeout: 30000, interval: 300, message: 'the editor to take the focus' },
  );
  await app.driver.actions().sendKeys(query).perform();
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await app.waitFor(async () => app.exec(`return !document.querySelector('[data-testid="run-button"]').disabled`), {
    message: 'the run button',
  });

  const shown = [];
  const native = [];
  for (let i = 0; i < RUNS; i++) {
    const { ms, badge } = await run(app);
    shown.push(ms);
    native.push(Number(badge.replace(/[^0-9]/g, '')));
  }
  const raw = [];
  for (let i = 0; i < RUNS; i++) {
    const call = await app.execAsync(RAW_CALL, query);
    if (call.error || call.rows !== ROWS) throw new Error(`the page's own call: ${JSON.stringify(call)}`);
    raw.push(call);
  }
  const ours = median(shown);
  const baseline = median(native);
  const share = median(shown.map((ms, k) => ms - native[k]));
  const columns = await app.exec(`return document.querySelector('[data-testid="result-columns"]').textContent`);
  const f = (v) => `${v.toFixed(0)} ms`;
  const row = (figure, a, b, ratio) => console.log(`${figure.padEnd(52)} ${a.padEnd(10)} ${b.padEnd(34)} ${ratio}`);
  row('figure', 'ours', 'baseline', 'ratio');
  row(
    `console SELECT * of ${ROWS} rows (${columns}), click to grid`,
    f(ours),
    `${f(baseline)} (native answer)`,
    `${(ours / baseline).toFixed(2)}x`,
  );
  console.log(
    `  ${RUNS} runs: ${shown.map(f).join(', ')} shown, ${native.map(f).join(', ')} answered; the window's own share ` +
      `(median of the runs) ${f(share)}; target: within 2000 ms of the answer (${share <= 2000 ? 'met' : 'not met'})`,
  );
  const alone = median(await driverAnswer(csv, (name) => `SELECT * FROM ${name}`, RUNS));
  const channel = median(raw.map((r) => r.channel));
  const parse = median(raw.map((r) => r.parse));
  row(
    `console SELECT * of ${ROWS} rows, click to grid`,
    f(ours),
    `${f(alone)} (the command alone)`,
    `${(ours / alone).toFixed(2)}x (target 1.5x: ${ours <= 1.5 * alone ? 'met' : 'not met'})`,
  );
  console.log(
    `  the answer's road (medians): the command alone ${f(alone)} (the driver, over a pipe); the command and the web view's ` +
      `channel ${f(channel)}; parsing the whole answer at once ${f(parse)} (the console parses only the rows it reads); ` +
      `the window's grid ${f(share)}`,
  );
} finally {
  await app.close();
  await stopDisplay();
}
