// The main window's shell in the real program: tabs from the command line, new sheets, closing,
// quick save and the export dialog (bytes on disk), the storage switch (the database file on
// disk), a failed import, and screenshots of each view and dialog checked to be drawn.
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { writeTempFile } from './harness.mjs';
import { check, drawn, openedDialog } from './gridPage.mjs';

const A_CSV = '東京,100\r\n大阪,200\r\n';
const B_CSV = 'x,y\n';

export const timeout = 90000;

export async function launchOptions(dir) {
  return { args: [writeTempFile(dir, 'a.csv', A_CSV), writeTempFile(dir, 'b.csv', B_CSV)] };
}

function equalBytes(actual, expected, what) {
  if (!Buffer.from(actual).equals(Buffer.from(expected))) {
    throw new Error(
      `${what}: expected ${Buffer.from(expected).toString('hex')} got ${Buffer.from(actual).toString('hex')}`,
    );
  }
}

const tabState = (app) =>
  app.exec(`return [...document.querySelectorAll('.sheet-tab')].map((tab) => ({
    table: tab.getAttribute('data-table'),
    name: tab.textContent.trim(),
    active: tab.classList.contains('active'),
    loading: !!tab.querySelector('.spinner'),
  }))`);

async function waitForTabs(app, predicate, message) {
  return app.waitFor(
    async () => {
      const tabs = await tabState(app);
      return predicate(tabs) ? tabs : null;
    },
    { timeout: 20000, message },
  );
}

async function clickText(app, selector, text) {
  const found = await app.waitFor(
    async () => {
      for (const element of await app.findAll(selector)) {
        if ((await element.getText()).trim() === text && (await element.isDisplayed())) return element;
      }
      return null;
    },
    { timeout: 10000, message: `${selector} "${text}"` },
  );
  await found.click();
}

// Tooltips that follow the pointer and dialogs that fade out can briefly lie over a target; the
// click is retried until the element itself receives it. The overlay of a page being loaded
// covers the whole window on purpose, so clicks wait until it has gone.
async function clickWhenFree(app, selector) {
  await app.waitFor(
    async () => {
      if ((await app.findAll('.loading-overlay')).length > 0) return false;
      try {
        await (await app.find(selector)).click();
        return true;
      } catch (e) {
        if (e.name !== 'ElementClickInterceptedError') throw e;
        console.log(`  (retrying click on ${selector}: ${e.message.split('\n')[0]})`);
        return false;
      }
    },
    { timeout: 10000, interval: 300, message: `a free click on ${selector}` },
  );
}

// A tab switch mounts a fresh grid view whose first load covers the window a moment later; a
// click that lands on that overlay does nothing, so the close is tried again while the tab stays.
async function closeTab(app, table) {
  const selector = `.sheet-tab[data-table="${table}"]`;
  for (let attempt = 0; attempt < 3; attempt += 1) {
    if ((await app.findAll(selector)).length === 0) return;
    if (attempt > 0)
      console.log(
        `  (closing ${table} again; page: ${JSON.stringify(await app.exec('return window.__shellTrace || null'))})`,
      );
    await clickWhenFree(app, `${selector} .sheet-tab-close`);
    const gone = await app
      .waitFor(async () => (await app.findAll(selector)).length === 0, {
        timeout: 4000,
        message: `${selector} to close`,
      })
      .catch(() => false);
    if (gone) return;
  }
  throw new Error(
    `the tab ${table} did not close; page: ${JSON.stringify(await app.exec('return window.__shellTrace || null'))}`,
  );
}

async function waitGone(app, selector) {
  await app.waitFor(async () => (await app.findAll(selector)).length === 0, {
    timeout: 10000,
    message: `${selector} to go`,
  });
}

async function waitForFile(path, size = 1) {
  const { waitFor } = await import('./harness.mjs');
  await waitFor(() => existsSync(path) && readFileSync(path).length >= size, { timeout: 20000, message: path });
  return readFileSync(path);
}

export const tests = [
  [
    'two command-line files open as two loaded tabs, the first active',
    async (app) => {
      const tabs = await waitForTabs(app, (t) => t.length === 2 && t.every((x) => !x.loading), 'two loaded tabs');
      check(tabs[0].name === 'a.csv' && tabs[1].name === 'b.csv', JSON.stringify(tabs));
      check(tabs[0].active && !tabs[1].active, 'the first tab is active');
      await app.waitFor(async () => (await app.findAll('.loading-toast')).length === 0, {
        message: 'loading toasts to go',
      });
      const title = await app.exec('return document.title');
      check(title === 'Gridlark v0.7.0', title);
      // The page as a whole neither scrolls nor lets its text be selected.
      const page = await app.exec(`const html = getComputedStyle(document.documentElement);
        const body = getComputedStyle(document.body);
        return [html.overflow, body.overflow, body.webkitUserSelect || body.userSelect].join(' ')`);
      check(page === 'hidden hidden none', page);
      await drawn(app, 'shell-tabs-view');
    },
  ],
  [
    'a sheet chosen from the menu beyond the end of the tab strip is scrolled into view',
    async (app, ctx) => {
      const paths = Array.from({ length: 12 }, (_, i) =>
        writeTempFile(ctx.tempDir, `a-rather-long-sheet-name-${String(i).padStart(2, '0')}.csv`, 'v\n1\n'),
      );
      await app.dropFiles(paths);
      const tabs = await waitForTabs(app, (t) => t.length === 14 && t.every((x) => !x.loading), 'fourteen loaded tabs');
      const stripEdges = () =>
        app.exec(`const nav = document.querySelector('.sheet-tab-nav').getBoundingClientRect();
          const tab = document.querySelector('.sheet-tab.active').getBoundingClientRect();
          return { nav: [nav.left, nav.right], tab: [tab.left, tab.right], name: document.querySelector('.sheet-tab.active').textContent.trim() }`);
      const before = await stripEdges();
      check(before.name === 'a.csv', JSON.stringify(before));
      await (await app.find('.sheet-menu-button')).click();
      const items = await app.waitFor(
        async () => {
          const found = await app.findAll('.sheet-menu-item');
          return found.length === 14 ? found : null;
        },
        { message: 'the sheet menu' },
      );
      await items[13].click();
      const last = tabs[13].name;
      const after = await app.waitFor(
        async () => {
          const edges = await stripEdges();
          return edges.name === last ? edges : null;
        },
        { message: `${last} to become active` },
      );
      // The last tab lay beyond the strip's right edge; it is now wholly inside it.
      check(after.tab[0] >= after.nav[0] && after.tab[1] <= after.nav[1], JSON.stringify(after));
      for (const file of (await tabState(app)).slice(2)) {
        await app.exec(
          `document.querySelector('.sheet-tab[data-table="' + arguments[0] + '"] .sheet-tab-close').dispatchEvent(new MouseEvent('click', { bubbles: true }))`,
          file.table,
        );
      }
      await waitForTabs(app, (t) => t.length === 2, 'the two first tabs again');
    },
  ],
  [
    'the status bar shows average, count and sum of the cells selected in the grid',
    async (app) => {
      const cells = await app.waitFor(
        async () => {
          const found = await app.findAll('.ht_master tbody td');
          return found.length >= 4 ? found : null;
        },
        { message: 'the grid cells' },
      );
      // Row by row: 東京, 100, 大阪, 200; the second column holds the numbers.
      await cells[1].click();
      await app.driver.actions().keyDown(Key.SHIFT).click(cells[3]).keyUp(Key.SHIFT).perform();
      await app.waitFor(
        async () =>
          (await app.exec(`return document.querySelector('.selection-figures').textContent`)) ===
          '平均: 150個数: 2合計: 300',
        { message: 'the figures of two numbers' },
      );
      await cells[0].click();
      await app.driver.actions().keyDown(Key.SHIFT).click(cells[3]).keyUp(Key.SHIFT).perform();
      await app.waitFor(
        async () =>
          (await app.exec(`return document.querySelector('.selection-figures').textContent`)) ===
          '平均: 75個数: 4合計: 300',
        { message: 'the figures of two texts and two numbers' },
      );
    },
  ],
  [
    'Ctrl+S writes the active sheet as UTF-8 with BOM, every value quoted, CR LF',
    async (app, ctx) => {
      const target = join(ctx.tempDir, 'quick-saved.csv');
      await app.scriptDialog('save', target);
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
      const bytes = await waitForFile(target, 3 + 24);
      equalBytes(
        bytes,
        Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from('"東京","100"\r\n"大阪","200"\r\n')]),
        'quick save',
      );
      const requests = (await app.dialogRequests()).filter((r) => r.kind === 'save');
      const asked = requests[requests.length - 1].args;
      check(String(asked.defaultPath).endsWith('/a.csv'), `default path ${asked.defaultPath}`);
      check(
        JSON.stringify(asked.filters) === JSON.stringify([{ name: 'CSVファイル', extensions: ['csv'] }]),
        JSON.stringify(asked.filters),
      );
    },
  ],
  [
    'the export dialog writes Shift_JIS with LF and no quotes',
    async (app, ctx) => {
      const target = join(ctx.tempDir, 'exported-sjis.csv');
      await app.scriptDialog('save', target);
      await app.waitForElement('[data-testid="tooltip-file-export"]');
      await clickWhenFree(app, '[data-testid="tooltip-file-export"]');
      await openedDialog(app, '.export-dialog #export-encoding');
      await drawn(app, 'shell-export-dialog');
      await app.exec(`
        const set = (selector, value) => {
          const element = document.querySelector(selector);
          Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(element, value);
          element.dispatchEvent(new Event('change', { bubbles: true }));
        };
        set('#export-encoding', 'Shift-JIS');
        set('#export-line-ending', '\\\\n');`);
      check((await app.findAll('#bom-switch')).length === 0, 'no BOM switch for Shift_JIS');
      await clickWhenFree(app, '#quote-switch');
      await clickText(app, '.export-dialog button', 'エクスポート');
      const expected = Buffer.from([
        0x93, 0x8c, 0x8b, 0x9e, 0x2c, 0x31, 0x30, 0x30, 0x0a, 0x91, 0xe5, 0x8d, 0xe3, 0x2c, 0x32, 0x30, 0x30, 0x0a,
      ]);
      const bytes = await waitForFile(target, expected.length);
      equalBytes(bytes, expected, 'Shift_JIS export');
      await waitGone(app, '.export-dialog');
    },
  ],
  [
    'the tab strip adds a sheet behind the active one',
    async (app) => {
      // Escape still closes a dialog although the window's key policy prevents its default.
      await clickWhenFree(app, '.add-sheet-button');
      await openedDialog(app, '#new-sheet-columns');
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitGone(app, '.modal');
      await clickWhenFree(app, '.add-sheet-button');
      await openedDialog(app, '#new-sheet-columns');
      await drawn(app, 'shell-new-sheet-dialog');
      await clickText(app, '.modal button', '作成');
      const tabs = await waitForTabs(app, (t) => t.length === 3, 'three tabs');
      check(tabs[2].name === '新しいシート (5列×100行)', tabs[2].name);
      check(tabs[0].active, 'the first tab stays active');
    },
  ],
  [
    'switching to file mode writes the database file, and back to memory',
    async (app, ctx) => {
      const database = join(ctx.tempDir, 'work.sqlite');
      await app.scriptDialog('save', database);
      await clickWhenFree(app, '#custom-toggle-switch');
      await openedDialog(app, '.mode-switch-dialog .mode-switch-apply');
      await drawn(app, 'shell-mode-switch-dialog');
      await clickWhenFree(app, '.mode-switch-apply');
      await app.waitFor(
        async () =>
          (await app.exec(`return document.querySelector('label[for="custom-toggle-switch"]').textContent`)) ===
          'ファイルベース',
        { timeout: 20000, message: 'file mode' },
      );
      const header = readFileSync(database).subarray(0, 16).toString('latin1');
      check(header === 'SQLite format 3\u0000', `database header ${JSON.stringify(header)}`);
      check(await app.exec(`return document.querySelector('#custom-toggle-switch').checked`), 'switch on in file mode');
      await waitGone(app, '.mode-switch-dialog');
      await clickWhenFree(app, '#custom-toggle-switch');
      await clickText(app, '.mode-switch-dialog button', 'インメモリーに切り替え');
      await app.waitFor(
        async () =>
          (await app.exec(`return document.querySelector('label[for="custom-toggle-switch"]').textContent`)) ===
          'インメモリー',
        { timeout: 20000, message: 'memory mode' },
      );
      check(
        !(await app.exec(`return document.querySelector('#custom-toggle-switch').checked`)),
        'switch off in memory mode',
      );
      await waitGone(app, '.loading-overlay');
      await waitGone(app, '.modal');
    },
  ],
  [
    'closing the active tab makes the first remaining one active; closing the last shows the start screen',
    async (app) => {
      // What the page saw, for the message of a failure: console errors and where clicks landed.
      await app.exec(`window.__shellTrace = []; const original = console.error;
        console.error = (...parts) => { window.__shellTrace.push(parts.map(String).join(' ')); original(...parts); };
        document.addEventListener('click', (event) => {
          const target = event.target;
          window.__shellTrace.push('click on ' + target.tagName + '.' + (target.className?.baseVal ?? target.className));
        }, true);`);
      const trace = async (e) => {
        throw new Error(`${e.message}; page: ${JSON.stringify(await app.exec('return window.__shellTrace'))}`);
      };
      // A dialog still fading out would take the clicks.
      await waitGone(app, '.modal');
      let tabs = await tabState(app);
      await clickWhenFree(app, `.sheet-tab[data-table="${tabs[1].table}"]`);
      await waitForTabs(app, (t) => t[1].active, 'second tab active');
      await closeTab(app, tabs[1].table);
      tabs = await waitForTabs(app, (t) => t.length === 2, 'two tabs left');
      check(tabs[0].active && tabs[0].name === 'a.csv', JSON.stringify(tabs));
      await closeTab(app, tabs[0].table);
      tabs = await waitForTabs(app, (t) => t.length === 1, 'one tab left').catch(trace);
      check(tabs[0].active, 'the remaining tab is active');
      await closeTab(app, tabs[0].table);
      await app.waitForElement('.start-screen').catch(trace);
      check((await app.findAll('.status-bar')).length === 0, 'no status bar on the start screen');
      check(
        (await app.exec(`return document.querySelector('.start-screen').getAttribute('data-bs-theme')`)) === 'light',
        'light theme',
      );
      await drawn(app, 'shell-start-screen-light');
    },
  ],
  [
    'a failed import (a folder) ends with an error toast, not a spinner',
    async (app, ctx) => {
      const folder = join(ctx.tempDir, 'a-folder');
      mkdirSync(folder, { recursive: true });
      await app.scriptDialog('open', [folder]);
      await clickText(app, '.start-screen button', 'ファイルを開く');
      await app.waitForElement('.error-toast');
      const tabs = await waitForTabs(app, (t) => t.length === 1 && !t[0].loading, 'the failed sheet without spinner');
      check(tabs[0].name === 'a-folder', tabs[0].name);
      const text = await app.exec(`return document.querySelector('.error-toast').textContent`);
      check(text.includes('a-folder'), text);
      await drawn(app, 'shell-error-toast');
      await clickWhenFree(app, '.error-toast .btn-close');
      await waitGone(app, '.error-toast');
      await closeTab(app, tabs[0].table);
      await app.waitForElement('.start-screen');
    },
  ],
  [
    'the start screen creates a sheet, shown as the active tab, and the mode stayed memory',
    async (app) => {
      await clickText(app, '.start-screen button', '新規作成');
      await openedDialog(app, '#new-sheet-columns');
      await clickText(app, '.modal button', '作成');
      const tabs = await waitForTabs(app, (t) => t.length === 1 && t[0].active, 'the created sheet');
      check(tabs[0].name === '新しいシート (5列×100行)', tabs[0].name);
      const label = await app.exec(`return document.querySelector('label[for="custom-toggle-switch"]').textContent`);
      check(label === 'インメモリー', label);
    },
  ],
  [
    'the start screen follows a dark system colour scheme',
    async (_, ctx) => {
      const dark = await ctx.launch({ env: { GTK_THEME: 'Adwaita:dark' } });
      await dark.waitForElement('.start-screen');
      const theme = await dark.exec(`return document.querySelector('.start-screen').getAttribute('data-bs-theme')`);
      check(theme === 'dark', `theme ${theme}`);
      const shot = await drawn(dark, 'shell-start-screen-dark');
      // The dark background is a deep blue; the light one is violet.
      const i = (shot.width * 5 + 5) * 4;
      check(shot.pixels[i] < 60 && shot.pixels[i + 1] < 60, `dark corner ${shot.pixels.subarray(i, i + 3).join(',')}`);
      // Any other address is answered with the page, whose router shows its not-found page.
      await dark.open('/no/such/page');
      await dark.waitFor(async () => (await dark.exec('return document.body.textContent')).includes('404'), {
        message: 'the not-found page',
      });
      check((await dark.findAll('.start-screen')).length === 0, 'no start screen on an unknown address');
    },
  ],
];
