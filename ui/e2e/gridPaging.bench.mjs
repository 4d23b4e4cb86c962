// Benchmark: how long a page of 1,000 rows takes from the click on "next" to the rows shown,
// in the real window, on a big sheet. Baselines measured in the same run: the native answer of
// the same clicks (the `invoke_select` round trip as the page sees it), so that what the page
// adds is the difference, and the same page turn on a small sheet; then the time of showing
// every row ("全て") of a sheet of 100,000 rows.
//
//   node e2e/gridPaging.bench.mjs [rows of the big sheet, default 1000000]
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, makeTempDir, stopDisplay } from './harness.mjs';
import { activeTable } from './gridPage.mjs';

const BIG = Number(process.argv[2] || 1000000);
const RUNS = 5;

function writeSheet(dir, name, rows) {
  const lines = [];
  for (let i = 1; i <= rows; i++)
    lines.push(`${i},name${i},${(i * 37) % 1000},2024-01-${String((i % 28) + 1).padStart(2, '0')}`);
  const path = join(dir, name);
  writeFileSync(path, `${lines.join('\r\n')}\r\n`);
  return path;
}

// The native answer of the page the grid shows: the same `invoke_select` the page sends, timed
// from the call to its parsed answer by the page's own clock (channel included).
const TIME_ANSWER = `
  const [table, offset, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
  (async () => {
    const { columns } = await window.__wv.invoke('invoke_info', { table });
    const start = performance.now();
    await window.__wv.invoke('invoke_select', { table, columns, offset, limit: 1000, order: {}, filters: [] });
    return performance.now() - start;
  })().then(done, (e) => done(-1));`;

// Clicks a toolbar button in the page and answers the milliseconds until the range text
// changed and the grid shows the page's first row, measured by the page's own clock.
const CLICK_TO_ROWS = `
  const [id, done] = [arguments[0], arguments[arguments.length - 1]];
  const range = () => document.querySelector('[data-testid="range-text"]').textContent;
  const first = () => document.querySelector('.sheet-grid .ht_master .htCore tbody tr td')?.textContent;
  const before = [range(), first()];
  const start = performance.now();
  document.querySelector('[data-testid="' + id + '"]').click();
  const poll = () => {
    if (range() !== before[0] && first() !== before[1] && !document.querySelector('[data-testid="loading-overlay"]')) {
      requestAnimationFrame(() => done(performance.now() - start));
    } else requestAnimationFrame(poll);
  };
  poll();`;

async function showTab(app, name) {
  await app.waitFor(
    async () =>
      app.exec(
        `const tab = [...document.querySelectorAll('.sheet-tab')].find((t) => t.textContent.trim().startsWith(arguments[0]));
        if (!tab || tab.querySelector('.spinner') || document.querySelector('[data-testid="loading-overlay"]')) return false;
        tab.click(); return true;`,
        name,
      ),
    { timeout: 600000, interval: 500, message: `sheet ${name} loaded` },
  );
  await app.waitFor(
    async () =>
      app.exec(
        `return !!document.querySelector('.sheet-grid .ht_master .htCore tbody tr td') && !document.querySelector('[data-testid="loading-overlay"]')`,
      ),
    {
      timeout: 60000,
      message: 'first page',
    },
  );
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

// Pages forth and back between the first two pages; after each turn the same page's native
// answer is timed on its own.
async function pageLoads(app) {
  const table = await activeTable(app);
  const times = [];
  const answers = [];
  for (let i = 0; i < RUNS; i++) {
    times.push(await app.execAsync(CLICK_TO_ROWS, i % 2 === 0 ? 'tooltip-pagination-next' : 'tooltip-pagination-prev'));
    answers.push(await app.execAsync(TIME_ANSWER, table, i % 2 === 0 ? 1000 : 0));
  }
  if (answers.some((ms) => ms < 0)) throw new Error('the page answer failed');
  return { median: median(times), min: Math.min(...times), max: Math.max(...times), answer: median(answers) };
}

const dir = makeTempDir('gridlark-bench-');
const started = Date.now();
const small = writeSheet(dir, 'small.csv', 3000);
const big = writeSheet(dir, 'big.csv', BIG);
const all = writeSheet(dir, 'all.csv', 100000);
console.log(`sheets written in ${Date.now() - started} ms`);
const app = await launch({ args: [small, big, all], timeout: 60000 });
try {
  const t0 = Date.now();
  await showTab(app, 'big.csv');
  console.log(`big sheet of ${BIG} rows imported and shown after ${Date.now() - t0} ms`);
  // Every import has ended before anything is measured, so no import competes with a page load.
  await showTab(app, 'all.csv');
  await showTab(app, 'small.csv');
  const base = await pageLoads(app);
  await showTab(app, 'big.csv');
  const bigLoads = await pageLoads(app);
  const ms = (v) => `${v.toFixed(0)} ms`;
  const row = (figure, ours, baseline, ratio) =>
    console.log(`${figure.padEnd(52)} ${ours.padEnd(10)} ${baseline.padEnd(34)} ${ratio}`);
  row('figure', 'ours', 'baseline', 'ratio');
  row(
    `page turn, ${BIG} rows, click to rows drawn (median)`,
    ms(bigLoads.median),
    `${ms(bigLoads.answer)} (native answer)`,
    `${(bigLoads.median / bigLoads.answer).toFixed(2)}x`,
  );
  row(
    `page turn, ${BIG} rows, against a small sheet`,
    ms(bigLoads.median),
    `${ms(base.median)} (3,000 rows)`,
    `${(bigLoads.median / base.median).toFixed(2)}x`,
  );
  console.log(
    `  big sheet: min ${ms(bigLoads.min)}, max ${ms(bigLoads.max)}; the page's own share ` +
      `${ms(bigLoads.median - bigLoads.answer)}; target: at most 100 ms (${bigLoads.median <= 100 ? 'met' : 'not met'})`,
  );
  console.log(`  small sheet: min ${ms(base.min)}, max ${ms(base.max)}, native answer ${ms(base.answer)}`);

  await showTab(app, 'all.csv');
  await app.execAsync(`const done = arguments[arguments.length - 1];
    document.querySelector('#limit-dropdown').click();
    requestAnimationFrame(() => done(true));`);
  const allMs = await app.execAsync(`
    const done = arguments[arguments.length - 1];
    const item = [...document.querySelectorAll('.dropdown-item')].find((e) => e.textContent.trim() === '全て');
    const start = performance.now();
    item.click();
    const poll = () => {
      const text = document.querySelector('[data-testid="range-text"]').textContent;
      if (text === '1-100,000件' && !document.querySelector('[data-testid="loading-overlay"]')) requestAnimationFrame(() => done(performance.now() - start));
      else setTimeout(poll, 20);
    };
    poll();`);
  console.log(`"全て" on 100,000 rows: ${allMs.toFixed(0)} ms from the click to the grid shown`);
} finally {
  await app.close();
  await stopDisplay();
}
