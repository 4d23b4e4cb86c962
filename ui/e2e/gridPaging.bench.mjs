// Benchmark: how long a page of 1,000 rows takes from the click on "next" to the rows shown,
// in the real window, on a big sheet against a small one (the baseline, same run), and the
// time of showing every row ("全て") of a sheet of 100,000 rows.
//
//   node e2e/gridPaging.bench.mjs [rows of the big sheet, default 1000000]
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, makeTempDir, stopDisplay } from './harness.mjs';

const BIG = Number(process.argv[2] || 1000000);
const RUNS = 5;

function writeSheet(dir, name, rows) {
  const lines = [];
  for (let i = 1; i <= rows; i++) lines.push(`${i},name${i},${(i * 37) % 1000},2024-01-${String((i % 28) + 1).padStart(2, '0')}`);
  const path = join(dir, name);
  writeFileSync(path, `${lines.join('\r\n')}\r\n`);
  return path;
}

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
      app.exec(`const tab = [...document.querySelectorAll('.sheet-tab')].find((t) => t.textContent.trim().startsWith(arguments[0]));
        if (!tab || tab.querySelector('.spinner') || document.querySelector('[data-testid="loading-overlay"]')) return false;
        tab.click(); return true;`, name),
    { timeout: 600000, interval: 500, message: `sheet ${name} loaded` },
  );
  await app.waitFor(async () => app.exec(`return !!document.querySelector('.sheet-grid .ht_master .htCore tbody tr td') && !document.querySelector('[data-testid="loading-overlay"]')`), {
    timeout: 60000,
    message: 'first page',
  });
}

async function pageLoads(app) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    times.push(await app.execAsync(CLICK_TO_ROWS, i % 2 === 0 ? 'tooltip-pagination-next' : 'tooltip-pagination-prev'));
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], min: times[0], max: times[times.length - 1] };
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
  console.log(`page of 1,000 rows, small sheet (3,000 rows): median ${base.median.toFixed(0)} ms (min ${base.min.toFixed(0)}, max ${base.max.toFixed(0)})`);
  console.log(`page of 1,000 rows, big sheet (${BIG} rows): median ${bigLoads.median.toFixed(0)} ms (min ${bigLoads.min.toFixed(0)}, max ${bigLoads.max.toFixed(0)})`);
  console.log(`ratio big/small: ${(bigLoads.median / base.median).toFixed(2)}`);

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
