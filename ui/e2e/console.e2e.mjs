// The SQL console window in the real program: what the page loads (nothing from outside the
// program; the editor's worker and SQL chunk served by the program itself), opening it from
// the grid's toolbar, a SELECT typed into the editor and run with the button and with
// Ctrl+Enter, the result tabs with their badges and grids, a failing statement shown as an
// error, an INSERT that the sheet shows after its reload, "結果をクリア", a closed console
// that opens empty, a result grid that follows the window's size, and the tab of each new
// answer scrolled into the tab strip.
import { Key } from 'selenium-webdriver';
import {
  activeTitle,
  consoleWindows,
  editorText,
  fruitSheet,
  openConsole,
  typeQuery as typeInEditor,
} from './consoleWindow.mjs';
import { activeTable, cellTexts, check, clickTool, drawn } from './gridPage.mjs';

export const timeout = 90000;

export const launchOptions = fruitSheet;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const windowPair = consoleWindows();
const { handles, showMain, showConsole } = windowPair;
let table = null;

const tabTitles = (app) =>
  app.exec(`return [...document.querySelectorAll('#sql-editor-tabs [role="tab"]')].map((t) => t.textContent)`);
const textOf = (app, css) =>
  app.exec(`const e = document.querySelector(arguments[0]); return e ? e.textContent : null`, css);
const resultCells = (app) =>
  app.exec(`return [...document.querySelectorAll('[data-testid="result-grid"] .ht_master .htCore tbody tr')]
              .map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent))`);
// More rows and columns than any of the window's sizes shows, in one line of the editor (which
// wraps long lines): every column of the sheet three times over, its rows cubed.
const wideQuery = () => `SELECT * FROM "${table}" a, "${table}" b, "${table}" c`;
// The result grid's box, its scrolling area and the bottom of its last drawn row.
const gridFit = (app) =>
  app.exec(`const box = document.querySelector('[data-testid="result-grid"]').getBoundingClientRect();
    const area = document.querySelector('[data-testid="result-grid"] .ht_master .wtHolder').getBoundingClientRect();
    const rows = document.querySelectorAll('[data-testid="result-grid"] .ht_master .htCore tbody tr');
    const last = rows.length ? rows[rows.length - 1].getBoundingClientRect().bottom : 0;
    const scrolled = document.querySelector('[data-testid="result-grid"] .ht_master .wtHolder').scrollTop;
    return { box: [box.width, box.height, box.top, box.bottom], area: [area.width, area.height], rowsEnd: last, scrolled };`);
const overlayShown = (app) => app.exec(`return document.body.textContent.includes('データを処理しています...')`);

// Replaces the editor's text by typing, from the editor's tab.
async function typeQuery(app, query) {
  await app.waitFor(async () => (await activeTitle(app))?.startsWith('SQLエディタ'), { message: 'the editor tab' });
  await typeInEditor(app, query);
}

async function pressCtrlEnter(app) {
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.ENTER).keyUp(Key.CONTROL).perform();
}

async function clickEditorTab(app) {
  const tab = await app.find('#sql-editor-tabs [role="tab"]');
  await tab.click();
  await app.waitForElement('.monaco-editor .view-lines', 20000);
}

async function waitForTabs(app, count) {
  await app.waitFor(async () => (await tabTitles(app)).length === count, {
    timeout: 20000,
    message: `${count} tabs (now ${JSON.stringify(await tabTitles(app))})`,
  });
  // A run that would add a second tab by mistake has had time to answer.
  await sleep(700);
  const titles = await tabTitles(app);
  check(titles.length === count, `tabs: ${JSON.stringify(titles)}`);
  await app.waitFor(async () => !(await overlayShown(app)), { message: 'the overlay to go' });
  await app.waitForFrame();
  return titles;
}

export const tests = [
  [
    'the page the program serves names no outside script, and the editor worker and SQL chunk are served as scripts',
    async (app) => {
      const report = await app.execAsync(`
        const done = arguments[arguments.length - 1];
        (async () => {
          const html = await (await fetch('/index.html')).text();
          const src = html.match(/<script[^>]*src="([^"]+)"/)[1];
          // The bundle is the entry and every chunk it imports, statically or on demand (the
          // console with its editor is one of those); the main window runs only the entry and
          // its static imports, which must not carry the editor.
          const chunks = new Map();
          const follow = async (path, onDemand) => {
            if (chunks.has(path)) return;
            const text = await (await fetch(path)).text();
            chunks.set(path, { text, onDemand });
            for (const m of text.matchAll(/(import\\(\\s*)?[\\x60"']\\.\\/([\\w.-]+\\.js)[\\x60"']/g)) {
              await follow('/assets/' + m[2], onDemand || !!m[1]);
            }
          };
          await follow(src, false);
          const texts = [...chunks.values()].map((c) => c.text);
          const bundle = texts.join('\\n');
          const mainWithEditor = [...chunks].filter(([, c]) => !c.onDemand && c.text.includes('monaco-editor')).map(([p]) => p);
          const worker = (bundle.match(/\\/assets\\/editor\\.worker-[\\w-]+\\.js/) || [null])[0];
          const sqlChunk = (bundle.match(/sql-[\\w-]+\\.js/) || [null])[0];
          const served = async (path) => {
            const r = await fetch(path);
            const text = await r.text();
            texts.push(text);
            return { status: r.status, type: r.headers.get('content-type'), length: text.length };
          };
          const workerServed = worker ? await served(worker) : null;
          const sqlServed = sqlChunk ? await served('/assets/' + sqlChunk) : null;
          // Addresses that would fetch a script or a package from outside the program, in the
          // bundle, the worker and the SQL chunk.
          const outside = texts.flatMap((t) => t.match(/https?:\\/\\/[^\\s"'\`)]*?(\\.m?js\\b|\\/npm\\/|\\/min\\/vs|unpkg|jsdelivr|cdnjs|esm\\.sh|skypack)/gi) || []);
          const cdn = texts.flatMap((t) => t.match(/.{0,30}cdn.{0,30}/gi) || []);
          // The worker script must also start as a worker: a failure to load shows as an error event.
          const workerStarts = worker ? await new Promise((resolve) => {
            const w = new Worker(worker);
            const timer = setTimeout(() => { w.terminate(); resolve(true); }, 1500);
            w.onerror = () => { clearTimeout(timer); w.terminate(); resolve(false); };
          }) : false;
          return { src, chunks: chunks.size, mainWithEditor, scriptInHtml: /src="https?:/i.test(html), outside, cdn, worker, workerServed, sqlChunk, sqlServed, workerStarts };
        })().then(done, (e) => done({ error: String(e) }));`);
      check(!report.error, `page check failed: ${report.error}`);
      check(report.src.startsWith('/assets/'), `bundle at ${report.src}`);
      check(report.chunks >= 2, `the editor is not a chunk of its own (${report.chunks} chunks)`);
      check(report.mainWithEditor.length === 0, `the main window's scripts carry the editor: ${report.mainWithEditor}`);
      check(!report.scriptInHtml, 'the page loads a script from outside');
      check(report.outside.length === 0, `outside script addresses: ${report.outside}`);
      check(report.cdn.length === 0, `CDN mentions: ${JSON.stringify(report.cdn)}`);
      for (const [what, path, served] of [
        ['editor worker', report.worker, report.workerServed],
        ['SQL chunk', report.sqlChunk, report.sqlServed],
      ]) {
        check(path, `no ${what} in the bundle`);
        check(served.status === 200 && served.length > 1000, `${what}: ${JSON.stringify(served)}`);
        check(/javascript/.test(served.type || ''), `${what} served as ${served.type}`);
      }
      check(report.workerStarts, 'the editor worker does not start');
    },
  ],
  [
    'the console opens from the grid toolbar, empty, at 800 by 480',
    async (app) => {
      handles.main = await app.driver.getWindowHandle();
      await app.waitForElement('.sheet-grid .htCore tbody tr td', 20000);
      table = await app.waitFor(() => activeTable(app), { message: 'the sheet table' });
      await openConsole(app, windowPair);
      check(JSON.stringify(await tabTitles(app)) === JSON.stringify(['SQLエディタ']), `tabs ${await tabTitles(app)}`);
      check((await textOf(app, '[data-testid="editor-hint"]'))?.includes('SQLクエリを入力してください'), 'hint');
      check(await app.exec(`return document.querySelector('[data-testid="run-button"]').disabled`), 'run enabled');
      const size = await app.exec('return [window.innerWidth, window.innerHeight]');
      check(size[0] === 800 && size[1] === 480, `console size ${size}`);
      await showMain(app);
      const windows = await app.invoke('plugin:window|get_all_windows');
      const entry = (windows.ok || []).find((w) => w.label === 'editor-sql');
      check(entry && entry.title === 'Gridlark v0.7.0 - SQL Editor', `console window ${JSON.stringify(windows)}`);
      await showConsole(app);
      await drawn(app, 'console-empty');
    },
  ],
  [
    'a SELECT typed in the editor runs with the button and shows a result tab with its badges and grid',
    async (app) => {
      await showConsole(app);
      const query = `SELECT col_1, col_2 FROM "${table}" ORDER BY ordinal`;
      await typeQuery(app, query);
      check((await tabTitles(app))[0] === 'SQLエディタ編集中', 'the 編集中 badge');
      check((await textOf(app, '[data-testid="editor-hint"]')) === null, 'the hint over text');
      // The SQL language chunk has been loaded: keywords are coloured apart from names.
      const tokenClasses =
        await app.exec(`return Object.fromEntries([...document.querySelectorAll('.monaco-editor .view-lines span span')]
        .map((s) => [s.textContent.trim(), s.className]))`);
      check(
        tokenClasses.SELECT &&
          tokenClasses.FROM === tokenClasses.SELECT &&
          tokenClasses.ordinal &&
          tokenClasses.ordinal !== tokenClasses.SELECT,
        `tokens ${JSON.stringify(tokenClasses)}`,
      );
      await drawn(app, 'console-editor-with-text');
      await (await app.find('[data-testid="run-button"]')).click();
      const titles = await waitForTabs(app, 2);
      check(titles[1] === '結果 #13行', `result tab ${titles[1]}`);
      check((await activeTitle(app)) === '結果 #13行', 'the result tab is active');
      check((await textOf(app, '[data-testid="result-rows"]')) === '3行', 'rows badge');
      check((await textOf(app, '[data-testid="result-columns"]')) === '2列', 'columns badge');
      check((await textOf(app, '[data-testid="count-badge"]')) === '1件の結果', 'count badge');
      check(/^\d+ms$/.test(await textOf(app, '[data-testid="elapsed-badge"]')), 'elapsed badge');
      const cells = await resultCells(app);
      check(
        JSON.stringify(cells) ===
          JSON.stringify([
            ['1', 'apple'],
            ['2', 'banana'],
            ['3', ''],
          ]),
        `cells ${JSON.stringify(cells)}`,
      );
      const headers = await app.exec(
        `return [...document.querySelectorAll('[data-testid="result-grid"] .ht_clone_top th')].map((th) => th.textContent.trim())`,
      );
      check(headers.includes('A') && headers.includes('B'), `column letters ${headers}`);
      const box = await app.exec(
        `return [document.querySelector('[data-testid="result-grid"]').getBoundingClientRect().height, innerHeight]`,
      );
      check(Math.abs(box[0] - (box[1] - 156)) < 1, `grid box height ${box}`);
      await drawn(app, 'console-result-tab');
    },
  ],
  [
    'Ctrl+Enter runs once from the editor and once from a result tab',
    async (app) => {
      await showConsole(app);
      await clickEditorTab(app);
      await typeQuery(app, `SELECT col_2 FROM "${table}" WHERE col_1 = '2'`);
      await pressCtrlEnter(app);
      let titles = await waitForTabs(app, 3);
      check(titles[2] === '結果 #21行', `second result ${titles[2]}`);
      check((await activeTitle(app)) === '結果 #21行', 'the second result is active');
      check((await textOf(app, '[data-testid="result-columns"]')) === '1列', 'one column');
      check(JSON.stringify(await resultCells(app)) === JSON.stringify([['banana']]), 'banana');
      // The editor's binding ran the query instead of its own Ctrl+Enter action (a new line).
      await clickEditorTab(app);
      const expected = `SELECT col_2 FROM "${table}" WHERE col_1 = '2'`;
      await app.waitFor(async () => (await editorText(app)) === expected, {
        timeout: 5000,
        message: `the editor text unchanged (now ${JSON.stringify(await editorText(app))})`,
      });
      await (await app.findAll('#sql-editor-tabs [role="tab"]'))[2].click();
      await app.waitFor(async () => (await activeTitle(app)) === '結果 #21行', { message: 'tab 2 again' });
      // From the result tab the focus is outside the editor: the window's handler runs it.
      await (await app.find('[data-testid="result-rows"]')).click();
      await pressCtrlEnter(app);
      titles = await waitForTabs(app, 4);
      check(titles[3] === '結果 #31行', `third result ${titles[3]}`);
      check((await textOf(app, '[data-testid="count-badge"]')) === '3件の結果', 'count badge of 3');
    },
  ],
  [
    'a failing statement shows its error in a tab of its own, replaced by the next failure',
    async (app) => {
      await showConsole(app);
      await clickEditorTab(app);
      await typeQuery(app, 'SELECT * FROM no_such_table');
      const elapsed = await textOf(app, '[data-testid="elapsed-badge"]');
      await (await app.find('[data-testid="run-button"]')).click();
      let titles = await waitForTabs(app, 5);
      check(titles[4] === 'エラー', `error tab ${titles[4]}`);
      check((await activeTitle(app)) === 'エラー', `active ${await activeTitle(app)}`);
      const error = await textOf(app, '[data-testid="query-error"]');
      check(error?.includes('no such table: no_such_table'), `error text ${error}`);
      check(
        await app.exec(
          `return document.querySelector('[data-testid="query-error"]').classList.contains('alert-danger')`,
        ),
        'marked as an error',
      );
      check((await textOf(app, '[data-testid="elapsed-badge"]')) === elapsed, 'elapsed badge changed');
      // From a result tab, by Ctrl+Enter: the one error tab shows the new failure.
      const third = (await app.findAll('#sql-editor-tabs [role="tab"]'))[3];
      await third.click();
      await app.waitFor(async () => (await activeTitle(app)) === '結果 #31行', { message: 'tab 3' });
      await pressCtrlEnter(app);
      await app.waitFor(async () => (await activeTitle(app)) === 'エラー', {
        timeout: 20000,
        message: 'the error tab again',
      });
      titles = await waitForTabs(app, 5);
      check(titles[3] === '結果 #31行', `third result ${titles[3]}`);
    },
  ],
  [
    'an INSERT made here answers no rows and shows in the sheet after its reload',
    async (app) => {
      await showConsole(app);
      await clickEditorTab(app);
      await typeQuery(app, `INSERT INTO "${table}" (ordinal, col_1, col_2) VALUES (10, '4', 'cherry')`);
      await (await app.find('[data-testid="run-button"]')).click();
      const titles = await waitForTabs(app, 5);
      check(titles[4] === '結果 #40行', `insert result ${titles[4]}`);
      check((await textOf(app, '[data-testid="result-columns"]')) === '0列', 'zero columns');
      // Minimum one row and one column: a single empty cell.
      check(
        JSON.stringify(await resultCells(app)) === JSON.stringify([['']]),
        `cells ${JSON.stringify(await resultCells(app))}`,
      );
      await showMain(app);
      check(!(await cellTexts(app)).some((r) => r.includes('cherry')), 'the sheet changed before its reload');
      await clickTool(app, 'tooltip-sql-select');
      await app.waitFor(async () => (await cellTexts(app)).some((r) => r.includes('cherry')), {
        timeout: 15000,
        message: 'the inserted row in the sheet',
      });
    },
  ],
  [
    '結果をクリア drops the result tabs and badges and shows the editor with its text',
    async (app) => {
      await showConsole(app);
      await (await app.find('#sql-console-options')).click();
      const item = await app.waitFor(
        async () => {
          for (const el of await app.findAll('.dropdown-item'))
            if ((await el.getText()).includes('結果をクリア')) return el;
          return null;
        },
        { message: 'the 結果をクリア item' },
      );
      await item.click();
      await app.waitFor(async () => (await tabTitles(app)).length === 1, { message: 'only the editor tab' });
      check((await activeTitle(app)) === 'SQLエディタ編集中', `active ${await activeTitle(app)}`);
      check((await textOf(app, '[data-testid="elapsed-badge"]')) === null, 'elapsed badge left');
      check((await textOf(app, '[data-testid="count-badge"]')) === null, 'count badge left');
      await app.waitForElement('.monaco-editor .view-lines', 20000);
      await app.waitFor(async () => (await editorText(app))?.startsWith('INSERT INTO'), {
        message: 'the editor text kept',
      });
    },
  ],
  [
    'the toolbar button focuses the open console; after closing, it opens an empty one',
    async (app) => {
      await showMain(app);
      const count = (await app.driver.getAllWindowHandles()).length;
      await clickTool(app, 'tooltip-sql-exec');
      await sleep(1000);
      check((await app.driver.getAllWindowHandles()).length === count, 'a second console');
      await showConsole(app);
      await app.driver.close();
      await app.waitFor(async () => !(await app.driver.getAllWindowHandles()).includes(handles.console), {
        message: 'the console to close',
      });
      await openConsole(app, windowPair);
      check(JSON.stringify(await tabTitles(app)) === JSON.stringify(['SQLエディタ']), `tabs ${await tabTitles(app)}`);
      check((await editorText(app)) === '', `editor text ${await editorText(app)}`);
      check((await textOf(app, '[data-testid="count-badge"]')) === null, 'count badge');
      await showMain(app);
    },
  ],
  [
    'the console window loads nothing from outside the program, the theme font included',
    async (app) => {
      await showConsole(app);
      // Every element that loads something, and every imported style sheet; an editor loader
      // left to its defaults would have added a script element for an outside address here.
      const sources = await app.exec(`
        const urls = [...document.querySelectorAll('script[src], link[href], img[src], iframe[src], source[src]')]
          .map((e) => new URL(e.getAttribute('src') || e.getAttribute('href'), location.href).href);
        for (const sheet of document.styleSheets) {
          if (sheet.href) urls.push(sheet.href);
          let rules = [];
          try { rules = [...sheet.cssRules]; } catch { /* not readable */ }
          for (const rule of rules) if (rule.href) urls.push(new URL(rule.href, sheet.href || location.href).href);
        }
        return urls;`);
      check(
        sources.some((u) => u.startsWith('app://localhost/assets/')),
        `no bundle among ${sources}`,
      );
      const outside = sources.filter((u) => !u.startsWith('app://localhost/'));
      check(outside.length === 0, `outside sources: ${outside}`);
      check(await app.exec('return typeof window.require === "undefined"'), 'an outside editor loader ran');
      await showMain(app);
    },
  ],
  [
    'a result grid follows the window as it grows and shrinks',
    async (app) => {
      await showConsole(app);
      await clickEditorTab(app);
      await typeQuery(app, wideQuery());
      await (await app.find('[data-testid="run-button"]')).click();
      await waitForTabs(app, 2);
      const start = await app.exec('return [outerWidth, outerHeight]');
      for (const [width, height] of [[1100, 720], [900, 560], start]) {
        await app.setWindowRect({ width, height });
        await app.waitFor(
          async () => (await app.exec('return [outerWidth, outerHeight]')).join() === `${width},${height}`,
          {
            timeout: 5000,
            message: `a ${width}x${height} window`,
          },
        );
        // The grid's scrolling area fills its box, and rows are drawn down to the box's end.
        await app.waitFor(
          async () => {
            const fit = await gridFit(app);
            return (
              Math.abs(fit.area[0] - fit.box[0]) < 1 &&
              Math.abs(fit.area[1] - fit.box[1]) < 1 &&
              fit.rowsEnd >= fit.box[3] - 1
            );
          },
          {
            timeout: 5000,
            message: `the grid to fill its box at ${width}x${height} (${JSON.stringify(await gridFit(app))})`,
          },
        );
      }
      // The rows scroll inside the box: the wheel over the grid brings later rows up.
      const cell = await app.find('[data-testid="result-grid"] .ht_master .htCore tbody tr td');
      await app.driver.actions().scroll(0, 0, 0, 300, cell).perform();
      await app.waitFor(async () => (await gridFit(app)).scrolled > 0, {
        timeout: 5000,
        message: 'the rows to scroll',
      });
    },
  ],
  [
    'the tab of each new answer is scrolled into the tab strip',
    async (app) => {
      await showConsole(app);
      // The window is back at its start size, 800 wide.
      const rows = await textOf(app, '[data-testid="result-rows"]');
      for (let tabs = 3; tabs <= 9; tabs++) {
        await (await app.find('[data-testid="run-button"]')).click();
        await waitForTabs(app, tabs);
        const place = await app.exec(`const strip = document.getElementById('sql-editor-tabs').getBoundingClientRect();
          const tab = document.querySelector('#sql-editor-tabs [role="tab"].active').getBoundingClientRect();
          return { strip: [strip.left, strip.right], tab: [tab.left, tab.right], title: document.querySelector('#sql-editor-tabs [role="tab"].active').textContent }`);
        check(place.title === `結果 #${tabs - 1}${rows}`, `active tab ${place.title}`);
        check(
          place.tab[0] >= place.strip[0] - 0.5 && place.tab[1] <= place.strip[1] + 0.5,
          `the new tab is not in the strip's view: ${JSON.stringify(place)}`,
        );
      }
      const overflows = await app.exec(
        `const s = document.getElementById('sql-editor-tabs'); return s.scrollWidth > s.clientWidth && s.scrollLeft > 0`,
      );
      check(overflows, 'the tabs never went beyond the strip, so nothing was shown');
      await drawn(app, 'console-last-tab-shown');
    },
  ],
];
