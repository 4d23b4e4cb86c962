// The SQL console window in the real program: `SELECT *` of a sheet of 100,000 rows of ten
// fields, from the click on "実行" to the answer's grid drawn. The baseline, measured in the
// same runs: the native answer, the console's own elapsed badge (the call to its parsed
// answer); what the window adds is the difference.
//
//   node e2e/bench/consoleAnswer.mjs [rows, default 100000]
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { launch, makeTempDir, stopDisplay } from '../harness.mjs';
import { activeTable, openConsoleWindow } from '../gridPage.mjs';

const ROWS = Number(process.argv[2] || 100000);
const RUNS = 3;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

function writeSheet(path, rows) {
  const lines = [];
  for (let i = 1; i <= rows; i++) {
    lines.push(`${i},name${i},${(i * 37) % 1000}.5,2024-01-${String((i % 28) + 1).padStart(2, '0')},東京${i % 50},x${i % 7},${i * 3},text of row ${i},${i % 2 ? 'yes' : 'no'},last`);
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

async function run(app) {
  await app.exec(RUN_TO_GRID);
  return app.waitFor(async () => app.exec('return window.__benchRun'), { timeout: 300000, interval: 250, message: 'the answer shown' });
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
  const ours = median(shown);
  const baseline = median(native);
  const share = median(shown.map((ms, k) => ms - native[k]));
  const columns = await app.exec(`return document.querySelector('[data-testid="result-columns"]').textContent`);
  const f = (v) => `${v.toFixed(0)} ms`;
  const row = (figure, a, b, ratio) => console.log(`${figure.padEnd(52)} ${a.padEnd(10)} ${b.padEnd(34)} ${ratio}`);
  row('figure', 'ours', 'baseline', 'ratio');
  row(`console SELECT * of ${ROWS} rows (${columns}), click to grid`, f(ours), `${f(baseline)} (native answer)`, `${(ours / baseline).toFixed(2)}x`);
  console.log(
    `  ${RUNS} runs: ${shown.map(f).join(', ')} shown, ${native.map(f).join(', ')} answered; the window's own share ` +
      `(median of the runs) ${f(share)}; target: within 2000 ms of the answer (${share <= 2000 ? 'met' : 'not met'})`,
  );
} finally {
  await app.close();
  await stopDisplay();
}
