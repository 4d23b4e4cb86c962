// Benchmark: does the window freeze while an import builds its indexes? A CSV of 1,000,000
// rows is dropped on the main window, which shows it as it loads; the page notes every frame it
// paints (requestAnimationFrame) and asks for the sheet's description every 200 ms, as its own
// loading does. The final phase runs from the last description that still counted fewer rows
// than the file holds (rows were still arriving) to the arrival of "emit-open" (the indexes
// are built); the figure is the longest gap between two frames that overlaps it.
//
// The baseline, measured in the same run on the same file: the program of an earlier build
// ($GRIDLARK_BASELINE_BINARY), in which the commands ran on the window's own thread.
//
//   node e2e/bench/indexPhase.mjs [rows, default 1000000]
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { PROGRAM, launch, makeTempDir, stopDisplay } from '../harness.mjs';

const ROWS = Number(process.argv[2] || 1000000);
const BASELINE = process.env.GRIDLARK_BASELINE_BINARY || '';

function writeSheet(path, rows) {
  const lines = [];
  for (let i = 1; i <= rows; i++) {
    lines.push(`${i},name${i},${(i * 37) % 1000}.5,2024-01-${String((i % 28) + 1).padStart(2, '0')},${i % 7}`);
  }
  writeFileSync(path, `${lines.join('\r\n')}\r\n`);
}

// Starts the frame log, the "emit-open" log and the description probe in the page.
const RECORD = `
  const done = arguments[arguments.length - 1];
  window.__bench = { frames: [], opened: {}, probes: [] };
  const tick = () => { window.__bench.frames.push(performance.now()); requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  window.__wv.listen('emit-open', (e) => { window.__bench.opened[e.payload] = performance.now(); })
    .then(() => done(true), (e) => done(String(e)));`;

// Asks for the description of the active sheet every 200 ms until it is complete.
const PROBE = `
  const [table, done] = [arguments[0], arguments[arguments.length - 1]];
  const probe = async () => {
    if (window.__bench.opened[table] !== undefined) return;
    const sent = performance.now();
    try {
      const info = await window.__wv.invoke('invoke_info', { table });
      window.__bench.probes.push({ sent, answered: performance.now(), total: info.total });
    } catch (e) {
      window.__bench.probes.push({ sent, answered: performance.now(), total: -1 });
    }
    setTimeout(probe, 200);
  };
  probe();
  done(true);`;

const REPORT = `
  const [table, rows] = [arguments[0], arguments[1]];
  const { frames, opened, probes } = window.__bench;
  const end = opened[table];
  if (end === undefined) return null;
  const arriving = probes.filter((p) => p.total >= 0 && p.total < rows);
  const start = arriving.length ? arriving[arriving.length - 1].answered : frames[0];
  let longest = 0;
  let whole = 0;
  for (let i = 1; i < frames.length; i++) {
    const gap = frames[i] - frames[i - 1];
    if (frames[i - 1] < end) whole = Math.max(whole, gap);
    if (frames[i] > start && frames[i - 1] < end) longest = Math.max(longest, gap);
  }
  return { longest, whole, phase: end - start, probes: probes.length };`;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function measure(program, small, big) {
  const app = await launch({ args: [small], program });
  try {
    await app.waitFor(async () => app.exec(`return !!document.querySelector('.sheet-tab.active')`), {
      timeout: 30000,
      message: 'the small sheet',
    });
    const before = await app.exec(
      `return [...document.querySelectorAll('.sheet-tab')].map((t) => t.getAttribute('data-table'))`,
    );
    const recording = await app.execAsync(RECORD);
    if (recording !== true) throw new Error(`cannot listen: ${recording}`);
    await app.dropFiles([big]);
    const table = await app.waitFor(
      async () => {
        const tables = await app.exec(
          `return [...document.querySelectorAll('.sheet-tab')].map((t) => t.getAttribute('data-table'))`,
        );
        return tables.find((t) => t && !before.includes(t)) || null;
      },
      { timeout: 60000, message: 'the dropped sheet' },
    );
    await app.execAsync(PROBE, table);
    let report = null;
    const deadline = Date.now() + 900000;
    while (report === null) {
      if (Date.now() > deadline) throw new Error('the import did not finish');
      await sleep(1000);
      // A frozen window answers the driver late; the wait goes on until the import is done.
      report = await app.exec(REPORT, table, ROWS).catch(() => null);
    }
    return report;
  } finally {
    await app.close();
  }
}

const dir = makeTempDir('gridlark-bench-index-');
const small = join(dir, 'small.csv');
const big = join(dir, 'big.csv');
writeFileSync(small, '1,a\r\n2,b\r\n');
writeSheet(big, ROWS);
const fmt = (r) =>
  `longest frame gap in the final phase ${r.longest.toFixed(0)} ms (phase ${r.phase.toFixed(0)} ms, ` +
  `longest gap of the whole import ${r.whole.toFixed(0)} ms, ${r.probes} descriptions)`;
try {
  const ours = await measure(PROGRAM, small, big);
  console.log(`index phase of ${ROWS} rows, this build:     ${fmt(ours)}`);
  if (BASELINE && existsSync(BASELINE)) {
    const base = await measure(BASELINE, small, big);
    console.log(`index phase of ${ROWS} rows, baseline build: ${fmt(base)}`);
    console.log(
      `longest frame gap: ${ours.longest.toFixed(0)} ms against ${base.longest.toFixed(0)} ms ` +
        `(ratio ${(ours.longest / base.longest).toFixed(3)})`,
    );
  } else {
    console.log('no baseline: set GRIDLARK_BASELINE_BINARY to an earlier build of the program');
  }
} finally {
  await stopDisplay();
}
