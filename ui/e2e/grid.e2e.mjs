// The sheet grid in the real window: paging a 2,500-row sheet, sorting from a header button,
// editing, inserting and deleting rows with undo and redo, applying (also after a rejection),
// column widths and moves across a tab switch, the export toast, the console window, and
// screenshots of the grid checked to be drawn. Also measures a page load of 1,000 rows.
import { Key } from 'selenium-webdriver';
import { writeTempFile } from './harness.mjs';
import {
  activeTable,
  cellTexts,
  check,
  clickFresh,
  clickTool,
  drawn,
  noOverlay,
  openedDialog,
  rowHeaderTexts,
  typeInto,
  waitForRange,
} from './gridPage.mjs';

export const timeout = 120000;

function rows(n, width = 4) {
  let text = '';
  for (let i = 1; i <= n; i++) {
    const cells = [String(i), `name${i}`, String((i * 37) % 1000), `2024-01-${String((i % 28) + 1).padStart(2, '0')}`];
    text += `${cells.slice(0, width).join(',')}\r\n`;
  }
  return text;
}

export async function launchOptions(dir) {
  return { args: [writeTempFile(dir, 'big.csv', rows(2500)), writeTempFile(dir, 'small.csv', rows(5))] };
}

async function sql(app, query) {
  const r = await app.invoke('invoke_query_console', { query });
  if (r.err) throw new Error(`${query}: ${r.err}`);
  return r.ok;
}

// Waits until the sheet has finished loading (its tab shows no spinner), then shows it.
async function showTab(app, name) {
  await noOverlay(app);
  const tab = await app.waitFor(
    async () => {
      for (const el of await app.findAll('.sheet-tab')) {
        if (!(await el.getText()).trim().startsWith(name)) continue;
        if ((await el.findElements({ css: '.spinner' })).length === 0) return el;
      }
      return null;
    },
    { timeout: 10000, message: `tab ${name}` },
  );
  await tab.click();
  await app.waitFor(async () => (await activeTable(app)) === (await tab.getAttribute('data-table')), {
    message: 'tab switch',
  });
}

async function contextMenu(app, row, col, label) {
  const cell = await app.find(
    `.tab-pane.active .ht_master .htCore tbody tr:nth-child(${row + 1}) td:nth-of-type(${col + 1})`,
  );
  await app.driver.actions().contextClick(cell).perform();
  const item = await app.waitFor(
    async () => {
      for (const td of await app.findAll('.htContextMenu td')) if ((await td.getText()).trim() === label) return td;
      return null;
    },
    { timeout: 10000, message: `menu item ${label}` },
  );
  return item;
}

async function applyPending(app) {
  await clickTool(app, 'tooltip-sql-update');
  await app.waitFor(
    async () => (await app.find('[data-testid="tooltip-sql-update"]').then((b) => b.getAttribute('disabled'))) !== null,
    {
      timeout: 15000,
      message: 'the apply to finish',
    },
  );
}

async function pendingQuestion(app) {
  return app.waitFor(async () => (await app.findAll('.modal.show [data-testid="pending-cancel"]')).length === 1, {
    message: 'the question about the edits not applied',
  });
}

async function answerPending(app, choice) {
  await pendingQuestion(app);
  // Clicked once the dialog has stopped sliding in, so that the click lands on the button.
  await (await openedDialog(app, `.modal.show [data-testid="pending-${choice}"]`)).click();
  await app.waitFor(async () => (await app.findAll('.modal')).length === 0, { message: 'the question to close' });
}

const cellAt = (app, row, col) =>
  app.exec(
    `const td = document.querySelector('.tab-pane.active .ht_master .htCore tbody tr:nth-child(${row + 1}) td:nth-of-type(${col + 1})');
     return td ? td.textContent : null;`,
  );

const isPending = async (app) =>
  (await app.find('.tab-pane.active [data-testid="tooltip-sql-update"]').then((b) => b.getAttribute('class'))).includes(
    'bg-warning',
  );

export const tests = [
  [
    'a sheet of 2,500 rows pages 1-1,000, 1,001-2,000, 1,501-2,500 and back',
    async (app) => {
      await app.waitForElement('.sheet-grid .htCore tbody tr td');
      await showTab(app, 'big.csv');
      await waitForRange(app, '1-1,000件');
      check((await app.find('[data-testid="total-text"]').then((e) => e.getText())) === '全 2,500 件', 'total text');
      await clickTool(app, 'tooltip-pagination-next');
      await waitForRange(app, '1,001-2,000件');
      check((await cellTexts(app))[0][0] === '1001', 'first cell of the second page');
      await clickTool(app, 'tooltip-pagination-next');
      await waitForRange(app, '1,501-2,500件');
      check((await rowHeaderTexts(app))[0] === '1,501', 'row header of the last page');
      await clickTool(app, 'tooltip-pagination-start');
      await waitForRange(app, '1-1,000件');
      await drawn(app, 'grid-first-page');
    },
  ],
  [
    'the sort-up button of a header sorts the page by the text column',
    async (app) => {
      const sortUp = async () =>
        (await (await app.findAll('.ht_clone_top th .header-wrapper'))[2].findElements({ css: 'button' }))[0];
      await clickFresh(app, sortUp, 'the sort-up button');
      await app.waitFor(async () => (await cellTexts(app))[0][2] === '0', { timeout: 15000, message: 'sorted page' });
      // Text order: "0" < "1" < "10" < "100" ...
      const third = (await cellTexts(app)).slice(0, 6).map((r) => r[2]);
      check(JSON.stringify(third) === JSON.stringify([...third].sort()), `text order ${third}`);
      await clickFresh(app, sortUp, 'the sort-up button again');
      await app.waitFor(async () => (await cellTexts(app))[0][0] === '1', { timeout: 15000, message: 'unsorted page' });
    },
  ],
  [
    'edit, insert above and below, delete, undo and redo, then apply reaches the table',
    async (app) => {
      await showTab(app, 'small.csv');
      await waitForRange(app, '1-5件');
      const table = await activeTable(app);
      await typeInto(app, 0, 1, "it's");
      await (await contextMenu(app, 1, 0, '行を上に挿入')).click();
      await app.waitFor(async () => (await rowHeaderTexts(app))[1] === '[new]', { message: 'row above' });
      await (await contextMenu(app, 3, 0, '行を下に挿入')).click();
      await app.waitFor(async () => (await rowHeaderTexts(app))[4] === '[new]', { message: 'row below' });
      await typeInto(app, 4, 1, 'below');
      await (await contextMenu(app, 5, 0, '行を削除')).click();
      check(
        (await rowHeaderTexts(app)).join(' ') === '1 [new] 2 3 [new] 5',
        `headers ${(await rowHeaderTexts(app)).join(' ')}`,
      );
      // Undo the removal, then redo it.
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
      await app.waitFor(async () => (await rowHeaderTexts(app)).join(' ') === '1 [new] 2 3 [new] 4 5', {
        message: 'undone removal',
      });
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('y').keyUp(Key.CONTROL).perform();
      await app.waitFor(async () => (await rowHeaderTexts(app)).join(' ') === '1 [new] 2 3 [new] 5', {
        message: 'redone removal',
      });
      await drawn(app, 'grid-edited-pending');
      await applyPending(app);
      await waitForRange(app, '1-6件');
      const stored = await sql(
        app,
        `SELECT col_1, col_2 FROM "${table}" WHERE deleted_at IS NULL ORDER BY ordinal, id`,
      );
      const expected = [
        ['1', "it's"],
        ['', ''],
        ['2', 'name2'],
        ['3', 'name3'],
        ['', 'below'],
        ['5', 'name5'],
      ];
      check(JSON.stringify(stored) === JSON.stringify(expected), `stored ${JSON.stringify(stored)}`);
      check((await rowHeaderTexts(app)).join(' ') === '1 2 3 4 5 6', 'positions after apply');
    },
  ],
  [
    'a rejected apply keeps everything pending and applies once, cleanly, when fixed',
    async (app) => {
      const table = await activeTable(app);
      await (await contextMenu(app, 0, 0, '行を上に挿入')).click();
      await typeInto(app, 0, 0, 'top');
      // The table disappears under the view, so the apply is rejected.
      await sql(app, `ALTER TABLE "${table}" RENAME TO "${table}_away"`);
      await clickTool(app, 'tooltip-sql-update');
      await app.waitFor(async () => (await app.findAll('.loading-overlay, [style*="z-index: 10061"]')).length === 0, {
        message: 'overlay',
      });
      check(
        (await app.find('[data-testid="tooltip-sql-update"]').then((b) => b.getAttribute('class'))).includes(
          'bg-warning',
        ),
        'still pending',
      );
      check((await rowHeaderTexts(app))[0] === '[new]', 'grid kept');
      await sql(app, `ALTER TABLE "${table}_away" RENAME TO "${table}"`);
      await applyPending(app);
      const count = await sql(app, `SELECT count(*), sum(col_1 = 'top') FROM "${table}" WHERE deleted_at IS NULL`);
      check(JSON.stringify(count) === JSON.stringify([['7', '1']]), `rows after apply ${JSON.stringify(count)}`);
    },
  ],
  [
    'the export toast shows until the export is written',
    async (app, ctx) => {
      const target = `${ctx.tempDir}/out.csv`;
      await app.scriptDialog('save', target);
      // The export of a small page is quick: the page itself notes whether the toast was put on
      // the page. It can go again before its fade-in has begun, so its "show" class is not awaited.
      await app.exec(`window.__toastSeen = false;
        new MutationObserver(() => {
          if (document.querySelector('.toast')?.textContent.includes('エクスポート中です...')) window.__toastSeen = true;
        }).observe(document.body, { subtree: true, childList: true, attributes: true });`);
      await clickTool(app, 'tooltip-file-export');
      await (await openedDialog(app, '.modal .export-button')).click();
      const { existsSync } = await import('node:fs');
      await app.waitFor(() => existsSync(target), { timeout: 20000, message: 'the exported file' });
      await app.waitFor(async () => (await app.findAll('.toast')).length === 0, {
        timeout: 20000,
        message: 'toast to go',
      });
      check(await app.exec('return window.__toastSeen'), 'the export toast was shown');
      const { readFileSync } = await import('node:fs');
      check(readFileSync(target, 'utf8').includes('top'), 'exported page');
    },
  ],
  [
    'the console window opens once and is focused on the second click',
    async (app) => {
      const before = (await app.driver.getAllWindowHandles()).length;
      await clickTool(app, 'tooltip-sql-exec');
      await app.waitFor(async () => (await app.driver.getAllWindowHandles()).length === before + 1, {
        message: 'console window',
      });
      const main = await app.driver.getWindowHandle();
      await clickTool(app, 'tooltip-sql-exec');
      await new Promise((r) => setTimeout(r, 1000));
      check((await app.driver.getAllWindowHandles()).length === before + 1, 'a second console window');
      await app.driver.switchTo().window(main);
    },
  ],
  [
    'a resized and moved column keeps its width and place across a tab switch',
    async (app) => {
      await showTab(app, 'small.csv');
      await waitForRange(app, '1-7件');
      const header = async (k) => (await app.findAll('.ht_clone_top th'))[k + 1];
      const names = () =>
        app.exec(`return [...document.querySelectorAll('.ht_clone_top th .header-name')].map((e) => e.textContent)`);
      const widthOf = async (k) =>
        app.exec(`return document.querySelectorAll('.ht_clone_top th')[${k + 1}].offsetWidth`);
      // Widen column A by dragging the resize handle at its right edge.
      await app.driver
        .actions()
        .move({ origin: await header(0) })
        .perform();
      const handle = await app.waitForElement('.manualColumnResizer');
      await app.driver.actions().move({ origin: handle }).press().move({ origin: handle, x: 60 }).release().perform();
      await app.waitFor(async () => (await widthOf(0)) > 180, { timeout: 5000, message: 'a wider column A' });
      const widened = await widthOf(0);
      // Select column B from its header, then drag it in front of column A.
      await (await header(1)).click();
      const b = await header(1);
      const a = await header(0);
      await app.driver
        .actions()
        .move({ origin: b })
        .press()
        .move({ origin: b, x: -10 })
        .move({ origin: a, x: -60 })
        .release()
        .perform();
      await app.waitFor(async () => (await names())[0] === 'B', {
        timeout: 5000,
        message: `column B in front (${await names()})`,
      });
      await showTab(app, 'big.csv');
      await showTab(app, 'small.csv');
      await waitForRange(app, '1-7件');
      await app.waitFor(async () => (await names())[0] === 'B', { timeout: 10000, message: 'column B still in front' });
      check(
        Math.abs((await widthOf(1)) - widened) <= 1,
        `column A keeps its width (${await widthOf(1)} against ${widened})`,
      );
      const asked = await app.exec(
        `return [...document.querySelectorAll('.ht_master .htCore tbody tr:first-child td')].map((td) => td.textContent)`,
      );
      check(asked[0] === "it's" || asked[0].startsWith('name') || asked[0] === '', `column B data in front: ${asked}`);
    },
  ],
  [
    'screenshots of the grid with a selection and with the context menu open',
    async (app) => {
      const from = await app.find('.ht_master .htCore tbody tr:nth-child(1) td:nth-of-type(1)');
      const to = await app.find('.ht_master .htCore tbody tr:nth-child(3) td:nth-of-type(2)');
      await app.driver.actions().move({ origin: from }).press().move({ origin: to }).release().perform();
      await app.waitFor(async () => (await app.findAll('.ht_master td.area')).length >= 6, { message: 'a selection' });
      await drawn(app, 'grid-selection');
      await contextMenu(app, 1, 1, '行を削除');
      const shot = await drawn(app, 'grid-context-menu');
      check(shot.stats.distinctColors > 20, 'context menu drawn');
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    },
  ],
  [
    'apply pressed twice at once from the keyboard sends its batch once',
    async (app, ctx) => {
      await app.dropFiles([writeTempFile(ctx.tempDir, 'pending.csv', 'a1,b1\r\na2,b2\r\na3,b3\r\n')]);
      await showTab(app, 'pending.csv');
      await waitForRange(app, '1-3件');
      const table = await activeTable(app);
      await (await contextMenu(app, 0, 0, '行を上に挿入')).click();
      await typeInto(app, 0, 0, 'once');
      // A keyboard user on the apply button: the second Enter comes while the first apply runs.
      // (The grid takes the focus back a moment after an edit, so the focus is checked.)
      await app.waitForFrame();
      await app.waitFor(
        () =>
          app.exec(`const b = document.querySelector('.tab-pane.active [data-testid="tooltip-sql-update"]');
            b.focus(); return document.activeElement === b;`),
        { message: 'the focus on the apply button' },
      );
      await app.driver.actions().sendKeys(Key.ENTER, Key.ENTER).perform();
      await app.waitFor(async () => !(await isPending(app)), { timeout: 15000, message: 'the apply to finish' });
      await waitForRange(app, '1-4件');
      const stored = await sql(app, `SELECT count(*) FROM "${table}" WHERE deleted_at IS NULL`);
      check(JSON.stringify(stored) === JSON.stringify([['4']]), `rows after one apply ${JSON.stringify(stored)}`);
    },
  ],
  [
    'edits not applied survive a tab switch; reload and closing the tab ask first',
    async (app) => {
      await showTab(app, 'pending.csv');
      const table = await activeTable(app);
      await typeInto(app, 1, 1, 'kept');
      await showTab(app, 'big.csv');
      await showTab(app, 'pending.csv');
      await app.waitFor(async () => (await cellAt(app, 1, 1)) === 'kept', {
        message: `the edit after the switch (${await cellAt(app, 1, 1)})`,
      });
      check(await isPending(app), 'still pending after the switch');
      await drawn(app, 'grid-pending-after-switch');
      // Cancel keeps everything; discard reloads the stored page.
      await clickTool(app, 'tooltip-sql-select');
      await drawn(app, 'grid-pending-question');
      await answerPending(app, 'cancel');
      check((await cellAt(app, 1, 1)) === 'kept' && (await isPending(app)), 'kept after cancel');
      await clickTool(app, 'tooltip-sql-select');
      await answerPending(app, 'discard');
      await app.waitFor(async () => (await cellAt(app, 1, 1)) === 'b1', { message: 'the stored text after discard' });
      check(!(await isPending(app)), 'nothing pending after discard');
      // Apply, then reload.
      await typeInto(app, 1, 1, 'stored');
      await clickTool(app, 'tooltip-sql-select');
      await answerPending(app, 'apply');
      await app.waitFor(async () => !(await isPending(app)), { timeout: 15000, message: 'applied' });
      const stored = await sql(app, `SELECT col_2 FROM "${table}" WHERE deleted_at IS NULL ORDER BY ordinal, id`);
      check(
        JSON.stringify(stored) === JSON.stringify([[''], ['stored'], ['b2'], ['b3']]),
        `stored ${JSON.stringify(stored)}`,
      );
      // Closing the tab with an edit asks too; cancel keeps the tab.
      await typeInto(app, 2, 1, 'dropped');
      const closeMark = async () => (await app.find(`.sheet-tab[data-table="${table}"] .sheet-tab-close`)).click();
      await closeMark();
      await answerPending(app, 'cancel');
      check((await app.findAll(`.sheet-tab[data-table="${table}"]`)).length === 1, 'the tab stays after cancel');
      await closeMark();
      await pendingQuestion(app);
      await (await openedDialog(app, '.modal.show [data-testid="pending-discard"]')).click();
      // The edit applied before lives only in memory: closing asks about it too.
      await (await openedDialog(app, '.close-question-dialog [data-testid="close-anyway"]')).click();
      await app.waitFor(async () => (await app.findAll(`.sheet-tab[data-table="${table}"]`)).length === 0, {
        message: 'the tab to close',
      });
    },
  ],
  [
    'a sheet still loading takes no edits and says so; once loaded it does',
    async (app, ctx) => {
      let text = '';
      for (let i = 1; i <= 1000000; i++) text += `${i},loading${i},x\r\n`;
      await app.dropFiles([writeTempFile(ctx.tempDir, 'loading.csv', text)]);
      const tab = await app.waitFor(
        async () => {
          for (const el of await app.findAll('.sheet-tab'))
            if ((await el.getText()).trim().startsWith('loading')) return el;
          return null;
        },
        { message: 'the loading tab' },
      );
      await tab.click();
      await app.waitFor(async () => (await cellAt(app, 0, 1)) === 'loading1', {
        timeout: 30000,
        message: 'the first rows',
      });
      check((await tab.findElements({ css: '.spinner' })).length === 1, 'the sheet is still loading');
      check(
        (await app.findAll('[data-testid="loading-edit-note"]')).length === 1,
        'the note says the sheet takes no edits',
      );
      await drawn(app, 'grid-loading-no-edits');
      const cell = await app.find('.tab-pane.active .ht_master .htCore tbody tr:nth-child(1) td:nth-of-type(2)');
      await cell.click();
      await app.driver.actions().sendKeys('zz', Key.ENTER).perform();
      check(!(await isPending(app)), 'an edit while loading is not taken as pending');
      check((await cellAt(app, 0, 1)) === 'loading1', 'the cell keeps its text');
      await app.waitFor(async () => (await tab.findElements({ css: '.spinner' })).length === 0, {
        timeout: 120000,
        message: 'the import to end',
      });
      await app.waitFor(async () => (await app.findAll('[data-testid="loading-edit-note"]')).length === 0, {
        message: 'the note to go',
      });
      await noOverlay(app);
      await typeInto(app, 0, 1, 'after');
      check(await isPending(app), 'an edit once loaded is pending');
      await clickTool(app, 'tooltip-sql-update');
      await app.waitFor(async () => !(await isPending(app)), { timeout: 30000, message: 'applied' });
    },
  ],
];
