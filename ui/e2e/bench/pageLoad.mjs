// The main window's page load in the real program: navigation to DOMContentLoaded, the median
// of several reloads. The baseline, measured in the same run and window: the same figure plus
// the load of the chunks the page takes only on demand (the grid library, the console with its
// code editor), which is what the page paid when its one script carried them all; the grid
// library has arrived by then already and costs nothing more, so the baseline is a lower bound.
// Then the console window's DOMContentLoaded.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, makeTempDir, stopDisplay } from '../harness.mjs';
import { openConsoleWindow } from '../gridPage.mjs';

const RUNS = 5;
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

// Milliseconds from the navigation's start to the end of DOMContentLoaded, and the bytes of
// the scripts the page ran to get there (the entry and its static imports).
const PAGE_FIGURES = `
  const done = arguments[arguments.length - 1];
  (async () => {
    const nav = performance.getEntriesByType('navigation')[0];
    const dcl = nav ? nav.domContentLoadedEventEnd : performance.timing.domContentLoadedEventEnd - performance.timing.navigationStart;
    const entry = document.querySelector('script[type="module"][src]').getAttribute('src');
    const seen = new Map();
    const follow = async (path) => {
      if (seen.has(path)) return;
      const text = await (await fetch(path)).text();
      seen.set(path, text);
      for (const m of text.matchAll(/(import\\(\\s*)?[\\x60"']\\.\\/([\\w.-]+\\.js)[\\x60"']/g)) if (!m[1]) await follow('/assets/' + m[2]);
    };
    await follow(entry);
    const onDemand = [...new Set([...seen.values()].flatMap((t) => [...t.matchAll(/import\\(\\s*[\\x60"']\\.\\/([\\w.-]+\\.js)[\\x60"']/g)].map((m) => '/assets/' + m[1])))];
    return { dcl, bytes: [...seen.values()].reduce((n, t) => n + t.length, 0), onDemand };
  })().then(done, (e) => done({ error: String(e) }));`;

// Loads the chunks the page loads only on demand and answers the milliseconds it took, fetch,
// parse and run.
const LOAD_ON_DEMAND = `
  const [paths, done] = [arguments[0], arguments[arguments.length - 1]];
  (async () => {
    let bytes = 0;
    const start = performance.now();
    await Promise.all(paths.map((p) => import(p)));
    const ms = performance.now() - start;
    for (const p of paths) bytes += (await (await fetch(p)).text()).length;
    return { ms, bytes };
  })().then(done, (e) => done({ error: String(e) }));`;

// Reloads the window's page and waits until the new page is `ready`.
async function reloaded(app, ready) {
  await app.exec('window.__benchOldPage = true; location.reload()');
  await app.waitFor(
    async () =>
      app.exec(
        `return !window.__benchOldPage && performance.getEntriesByType('navigation')[0]?.domContentLoadedEventEnd > 0 && ${ready}`,
      ),
    {
      timeout: 60000,
      message: 'the reloaded page',
    },
  );
}

const dir = makeTempDir('gridlark-bench-');
const csv = join(dir, 'small.csv');
writeFileSync(csv, '1,apple\r\n2,banana\r\n');
const app = await launch({ args: [csv] });
try {
  const grid = `!!document.querySelector('.sheet-grid .ht_master .htCore tbody tr td')`;
  await app.waitFor(async () => app.exec(`return ${grid}`), { timeout: 60000, message: 'the first page' });
  const main = [];
  let figures = null;
  for (let i = 0; i < RUNS; i++) {
    await reloaded(app, grid);
    figures = await app.execAsync(PAGE_FIGURES);
    if (figures.error) throw new Error(figures.error);
    main.push(figures.dcl);
  }
  const editor = await app.execAsync(LOAD_ON_DEMAND, figures.onDemand);
  if (editor.error) throw new Error(editor.error);

  // The console window: navigation to its editor drawn, measured by its own clock.
  await openConsoleWindow(app);
  const editorShown = `!!document.querySelector('.monaco-editor .view-lines')`;
  await app.waitFor(async () => app.exec(`return ${editorShown}`), { timeout: 60000, message: 'the editor' });
  const consoleDcl = [];
  for (let i = 0; i < RUNS; i++) {
    await reloaded(app, editorShown);
    consoleDcl.push(await app.exec(`return performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd`));
  }

  const ms = (v) => `${v.toFixed(0)} ms`;
  const ours = median(main);
  const baseline = ours + editor.ms;
  const row = (figure, a, b, ratio) => console.log(`${figure.padEnd(46)} ${a.padEnd(10)} ${b.padEnd(44)} ${ratio}`);
  row('figure', 'ours', 'baseline', 'ratio');
  row(
    'main window, navigation to DOMContentLoaded',
    ms(ours),
    `${ms(baseline)} (with the on-demand chunks)`,
    `${(ours / baseline).toFixed(2)}x`,
  );
  console.log(
    `  main window: ${RUNS} reloads, min ${ms(Math.min(...main))}, max ${ms(Math.max(...main))}; its scripts ` +
      `${(figures.bytes / 1e6).toFixed(2)} MB; the on-demand chunks ${(editor.bytes / 1e6).toFixed(2)} MB, loaded in ${ms(editor.ms)}; ` +
      `target: at most 400 ms (${ours <= 400 ? 'met' : 'not met'})`,
  );
  console.log(
    `  console window (its editor loaded after DOMContentLoaded): DOMContentLoaded ${ms(median(consoleDcl))}`,
  );
} finally {
  await app.close();
  await stopDisplay();
}
