// Nothing the user typed, applied or started is dropped without a word: closing a tab, a
// rename, console changes, an open cell editor meeting another import, a quick save with edits
// pending, closing the window during an export, and a command waiting behind a console query.
// Every case runs its own program on the smallest file that shows it.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { writeTempFile } from './harness.mjs';
import { check, clickTool, noOverlay, openConsoleWindow, openedDialog, typeInto, waitForRange } from './gridPage.mjs';

export const timeout = 120000;

// Counts for a while, long enough to hold the connection while the window is driven.
const LONG_QUERY = 'WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r';

async function start(ctx, name = 'work.csv', content = 'a,b\r\nc,d\r\n') {
  const path = writeTempFile(ctx.tempDir, name, content);
  const app = await ctx.launch({ args: [path] });
  await waitForRange(app, '1-2件', 60000);
  return app;
}

const noModal = (app) =>
  app.waitFor(async () => (await app.findAll('.modal')).length === 0, { message: 'the dialog to go' });

async function question(app, part) {
  await app.waitFor(async () => (await app.findAll(`.close-question-dialog.show ${part}`)).length === 1, {
    timeout: 15000,
    message: `the close question with ${part}`,
  });
}

async function editAndApply(app) {
  await typeInto(app, 0, 0, 'edited');
  await clickTool(app, 'tooltip-sql-update');
  await app.waitFor(
    async () =>
      !(await (await app.find('.tab-pane.active [data-testid="tooltip-sql-update"]')).getAttribute('class')).includes(
        'bg-warning',
      ),
    { timeout: 15000, message: 'the apply' },
  );
  await noOverlay(app);
}

// Asks the main window to close, as its title bar's close button does. The programs of this
// file share the display and their windows' titles, so the window is given one of its own.
let closeCount = 0;
async function requestMainClose(app) {
  closeCount += 1;
  const title = `Gridlark unsaved-work ${closeCount}`;
  await app.invoke('plugin:window|set_title', { title });
  app.requestClose(await app.nativeWindow(title));
}

// Types `query` into the console's editor and runs it with the run button.
async function runInConsole(app, query) {
  await app.waitForPage();
  const lines = await app.waitForElement('.monaco-editor .view-lines', 20000);
  await app.waitFor(
    async () => {
      await lines.click();
      return app.exec(`return !!(document.activeElement && document.activeElement.closest('.monaco-editor'))`);
    },
    { timeout: 15000, interval: 300, message: 'the editor to take the focus' },
  );
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).sendKeys(Key.DELETE).perform();
  await app.driver.actions().sendKeys(query).sendKeys(Key.ESCAPE).perform();
  await (await app.find('[data-testid="run-button"]')).click();
}

const consoleTabs = async (app) => (await app.findAll('#sql-editor-tabs [role="tab"]')).length;

const tempFiles = (dir) => readdirSync(dir).filter((name) => name.endsWith('.tmp'));

export const tests = [
  [
    'closing the tab of a sheet whose applied edits live only in memory asks first',
    async (_, ctx) => {
      const app = await start(ctx);
      await editAndApply(app);
      await (await app.find('.sheet-tab .sheet-tab-close')).click();
      await question(app, '.close-unsaved');
      await (await openedDialog(app, '[data-testid="close-keep"]')).click();
      await noModal(app);
      check((await app.findAll('.sheet-tab')).length === 1, 'the tab went although the user kept it');
      await (await app.find('.sheet-tab .sheet-tab-close')).click();
      await (await openedDialog(app, '[data-testid="close-anyway"]')).click();
      await app.waitFor(async () => (await app.findAll('.sheet-tab')).length === 0, { message: 'the tab to close' });
    },
  ],
  [
    'a sheet whose table was renamed after an apply is still named by the close question',
    async (_, ctx) => {
      const app = await start(ctx);
      await editAndApply(app);
      await clickTool(app, 'tooltip-csv-options');
      const name = await openedDialog(app, '.advanced-settings-dialog .table-name');
      await name.clear();
      await name.sendKeys('renamed_sheet');
      await (await app.find('.apply-settings')).click();
      await noModal(app);
      await app.waitFor(
        async () =>
          (await app.exec(`return document.querySelector('.sheet-tab.active')?.getAttribute('data-table')`)) ===
          'renamed_sheet',
        {
          message: 'the rename',
        },
      );
      await requestMainClose(app);
      await question(app, '.close-unsaved');
      const named = await app.exec(
        `return [...document.querySelectorAll('.close-question-dialog .close-unsaved li')].map((li) => li.textContent)`,
      );
      check(JSON.stringify(named) === '["work.csv"]', `the sheets named: ${JSON.stringify(named)}`);
    },
  ],
  [
    'changes made in the console, and a console statement still running, are asked about on close',
    async (_, ctx) => {
      const app = await start(ctx);
      const main = await app.driver.getWindowHandle();
      const table = await app.exec(`return document.querySelector('.sheet-tab.active').getAttribute('data-table')`);
      await openConsoleWindow(app);
      const tabsBefore = await consoleTabs(app);
      await runInConsole(app, `UPDATE "${table}" SET col_1 = 'console'`);
      await app.waitFor(async () => (await consoleTabs(app)) > tabsBefore, {
        timeout: 15000,
        message: 'the answer of the update',
      });
      await app.driver.switchTo().window(main);
      await requestMainClose(app);
      await question(app, '.close-unsaved');
      await (await openedDialog(app, '[data-testid="close-keep"]')).click();
      await noModal(app);
      // A statement still running is named too.
      const consoleHandle = (await app.driver.getAllWindowHandles()).find((h) => h !== main);
      await app.driver.switchTo().window(consoleHandle);
      await (await app.find('#sql-editor-tabs [role="tab"]')).click();
      await runInConsole(app, LONG_QUERY);
      await app.waitForElement('[data-testid="stop-button"]', 10000);
      await app.driver.switchTo().window(main);
      await requestMainClose(app);
      await question(app, '.close-console-running');
      await (await openedDialog(app, '[data-testid="close-keep"]')).click();
      await app.invoke('invoke_query_console_stop');
    },
  ],
  [
    'text being typed in a cell survives the first rows of another import',
    async (_, ctx) => {
      const app = await start(ctx);
      const cell = await app.find('.tab-pane.active .ht_master .htCore tbody tr:nth-child(1) td:nth-of-type(1)');
      await cell.click();
      await app.driver.actions().sendKeys('typing').perform();
      await app.waitForElement('.handsontableInputHolder textarea');
      const other = writeTempFile(ctx.tempDir, 'other.csv', 'x,y\r\n1,2\r\n');
      await app.invoke('invoke_open', { file: other });
      // The other import's "emit-first" has come and gone well within this time.
      await new Promise((r) => setTimeout(r, 2000));
      const editor = await app.exec(`const t = document.querySelector('.handsontableInputHolder textarea');
        return t ? { value: t.value, shown: getComputedStyle(t.closest('.handsontableInputHolder')).display !== 'none' } : null`);
      check(editor?.shown && editor.value === 'typing', `the editor: ${JSON.stringify(editor)}`);
    },
  ],
  [
    'a quick save with an edit pending asks, and the file and its notice hold the applied value',
    async (_, ctx) => {
      const app = await start(ctx);
      const target = join(ctx.tempDir, 'saved.csv');
      await app.scriptDialog('save', target);
      await typeInto(app, 0, 0, 'edited');
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
      await openedDialog(app, '[data-testid="pending-stored"]');
      await (await app.find('[data-testid="pending-apply"]')).click();
      await app.waitFor(() => existsSync(target) && readFileSync(target, 'utf8').includes('edited'), {
        timeout: 20000,
        message: 'the saved file with the edit',
      });
      await app.waitFor(
        async () =>
          (await app.exec(`return document.body.textContent`)).includes('CSVを保存しました（反映した変更を含みます）'),
        {
          message: 'the notice of what was saved',
        },
      );
    },
  ],
  [
    'closing the window while an export is written asks, and stopping it leaves no temporary file',
    async (_, ctx) => {
      const app = await start(ctx);
      // A view whose one row takes long to compute: its export holds the connection, and the
      // sheet's export started from the dialog waits behind it with its temporary file made.
      const slow = `CREATE VIEW slow AS WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 2000000000)
        SELECT max(i) AS id, 1 AS ordinal, NULL AS deleted_at, 'v' AS col_1 FROM r`;
      check(!(await app.invoke('invoke_query_console', { query: slow })).err, 'the view');
      const folder = join(ctx.tempDir, 'exports');
      writeTempFile(folder, 'keep.txt', '');
      await app.exec(`window.__wv.invoke('invoke_export', arguments[0]).catch(() => {})`, {
        filename: join(folder, 'slow.csv'),
        table: 'slow',
        columns: ['col_1'],
        limit: 0,
        offset: 0,
        all: true,
      });
      await app.scriptDialog('save', join(folder, 'sheet.csv'));
      await clickTool(app, 'tooltip-file-export');
      await (await openedDialog(app, '.modal .export-button')).click();
      // The view's export has made its temporary file; the sheet's waits for the connection.
      await app.waitFor(() => tempFiles(folder).length >= 1, { timeout: 20000, message: 'a temporary file' });
      // The toast shows right before the sheet's export is sent; commands are answered in the
      // order sent, so once a later one is answered the page has taken the export's answer.
      await app.waitFor(
        async () => (await app.exec(`return document.body.textContent`)).includes('エクスポート中です...'),
        {
          message: 'the export toast',
        },
      );
      await app.invoke('invoke_init');
      await requestMainClose(app);
      await question(app, '.close-exporting');
      await openedDialog(app, '[data-testid="close-wait"]');
      await app
        .exec(`setTimeout(() => document.querySelector('[data-testid="close-anyway"]').click(), 300)`)
        .catch(() => {});
      await app.waitFor(() => tempFiles(folder).length === 0, {
        timeout: 20000,
        message: `no temporary file left (${tempFiles(folder)})`,
      });
      check(!existsSync(join(folder, 'sheet.csv')), 'a stopped export wrote its target');
    },
  ],
  [
    'a command waiting behind a console query says so and offers its stop',
    async (_, ctx) => {
      const app = await start(ctx);
      const main = await app.driver.getWindowHandle();
      await typeInto(app, 0, 0, 'edited');
      await openConsoleWindow(app);
      await runInConsole(app, LONG_QUERY);
      await app.waitForElement('[data-testid="stop-button"]', 10000);
      await app.driver.switchTo().window(main);
      await (await app.find('.tab-pane.active [data-testid="tooltip-sql-update"]')).click();
      await app.waitForElement('[data-testid="loading-overlay"] [data-testid="console-wait-note"]', 10000);
      await (await app.find('[data-testid="console-wait-stop"]')).click();
      await noOverlay(app);
      await app.waitFor(
        async () =>
          !(
            await (await app.find('.tab-pane.active [data-testid="tooltip-sql-update"]')).getAttribute('class')
          ).includes('bg-warning'),
        { timeout: 15000, message: 'the apply to go through once the query stopped' },
      );
    },
  ],
];
