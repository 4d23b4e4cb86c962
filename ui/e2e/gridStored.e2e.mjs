// What the grid stores is what it showed, and it says when it cannot show the sheet: a
// keyboard paste past the end of a page, one wider than the sheet and one of quoted cells, the
// number and date of cells written in the grid, a sort chosen while edits were pending, and a
// reload after the console took the sheet's table away. Each case compares the stored rows,
// read through the console command, with what the grid showed.
import { Key } from 'selenium-webdriver';
import { writeTempFile } from './harness.mjs';
import {
  activeTable,
  cellTexts,
  check,
  clickFresh,
  clickTool,
  noOverlay,
  openedDialog,
  typeInto,
  waitForRange,
} from './gridPage.mjs';

export const timeout = 120000;

const lines = (rows) => rows.map((r) => `${r.join(',')}\r\n`).join('');

// Column B of the typed sheet holds texts to be written again in column C through the grid;
// the import types column B, the grid column C, and the two must agree.
const TYPED = [
  '-12.50',
  '007',
  '12abc',
  ' 2024-01-31 ',
  '2024-1-5',
  '2024-01-31 23:59:60',
  '1e3',
  '2030-12-31',
  'text',
];

export async function launchOptions(dir) {
  return {
    args: [
      writeTempFile(dir, 'page.csv', lines(Array.from({ length: 150 }, (_, k) => [`t${k + 1}`, `u${k + 1}`]))),
      writeTempFile(
        dir,
        'wide.csv',
        lines([
          ['a1', 'b1'],
          ['a2', 'b2'],
        ]),
      ),
      writeTempFile(
        dir,
        'quoted.csv',
        lines([
          ['a1', 'b1'],
          ['a2', 'b2'],
          ['a3', 'b3'],
        ]),
      ),
      writeTempFile(dir, 'typed.csv', lines(TYPED.map((t, k) => [String(k + 1), t, 'x']))),
      writeTempFile(
        dir,
        'dates.csv',
        lines([
          ['d1', '2024-01-01'],
          ['d2', '2025-06-01'],
          ['d3', '2026-01-01'],
        ]),
      ),
      writeTempFile(
        dir,
        'sorted.csv',
        lines([
          ['e', '1'],
          ['c', '2'],
          ['a', '3'],
          ['d', '4'],
          ['b', '5'],
        ]),
      ),
      writeTempFile(
        dir,
        'dropped.csv',
        lines([
          ['r1', 's1'],
          ['r2', 's2'],
          ['r3', 's3'],
        ]),
      ),
      writeTempFile(
        dir,
        'keys.csv',
        lines([
          ['k1', 'l1'],
          ['k2', 'l2'],
        ]),
      ),
    ],
  };
}

async function sql(app, query) {
  const r = await app.invoke('invoke_query_console', { query });
  if (r.err) throw new Error(`${query}: ${r.err}`);
  return r.ok;
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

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
    { timeout: 20000, message: `tab ${name}` },
  );
  await tab.click();
  await app.waitFor(async () => (await activeTable(app)) === (await tab.getAttribute('data-table')), {
    message: 'tab switch',
  });
  return tab.getAttribute('data-table');
}

// Puts `text` on the clipboard as a user's copy does.
async function copyText(app, text) {
  await app.exec(
    `const box = document.createElement('textarea');
     box.id = 'e2e-clip';
     box.value = arguments[0];
     document.body.appendChild(box);
     box.focus();
     box.select();
     return true;`,
    text,
  );
  await (await app.find('#e2e-clip')).sendKeys(Key.CONTROL, 'c', Key.NULL);
  await app.waitFor(async () => (await app.invoke('plugin:clipboard-manager|read_text')).ok === text, {
    timeout: 5000,
    message: 'the copied text on the clipboard',
  });
  await app.exec('document.getElementById("e2e-clip").remove(); return true');
}

// The rendered cell of the active grid whose text is `text` in grid column `col`.
async function cellWithText(app, text, col = 0) {
  return app.waitFor(
    () =>
      app.exec(
        `return [...document.querySelectorAll('.tab-pane.active .ht_master .htCore tbody tr')]
           .map((tr) => tr.querySelectorAll('td')[arguments[1]])
           .find((td) => td && td.textContent === arguments[0]) ?? null;`,
        text,
        col,
      ),
    { message: `the cell ${text}` },
  );
}

async function pasteAt(app, cell) {
  await cell.click();
  await app.waitForFrame();
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys('v').keyUp(Key.CONTROL).perform();
}

const isPending = async (app) =>
  (await app.find('.tab-pane.active [data-testid="tooltip-sql-update"]').then((b) => b.getAttribute('class'))).includes(
    'bg-warning',
  );

async function applyPending(app) {
  await app.waitFor(() => isPending(app), { message: 'edits pending' });
  await clickTool(app, 'tooltip-sql-update');
  await app.waitFor(async () => !(await isPending(app)), { timeout: 20000, message: 'the apply to finish' });
  await noOverlay(app);
}

const storedRows = (app, table, columns = 'col_1, col_2') =>
  sql(app, `SELECT ${columns} FROM "${table}" WHERE deleted_at IS NULL ORDER BY ordinal, id`);

// Waits until grid column `col` reads `expected`, and tells what it read when it never does.
async function waitForColumn(app, col, expected, what, timeout = 15000) {
  let shown = null;
  try {
    await app.waitFor(
      async () => {
        shown = (await cellTexts(app)).map((r) => r[col]);
        return same(shown, expected);
      },
      { timeout, message: what },
    );
  } catch (e) {
    throw new Error(`${e.message}: expected ${JSON.stringify(expected)}, shown ${JSON.stringify(shown)}`);
  }
  return shown;
}

const headerNames = (app) =>
  app.exec(
    `return [...document.querySelectorAll('.tab-pane.active .ht_clone_top th .header-name')].map((e) => e.textContent)`,
  );

export const tests = [
  [
    'rows pasted past the end of a page are stored after it, in the order pasted',
    async (app) => {
      const table = await showTab(app, 'page.csv');
      await waitForRange(app, '1-150件');
      await noOverlay(app);
      await (await app.find('.tab-pane.active #limit-dropdown')).click();
      // Clicked from the page: the toggle's tooltip lies over the first item.
      await app.waitFor(
        () =>
          app.exec(`const item = [...document.querySelectorAll('.tab-pane.active .dropdown-menu.show .dropdown-item')]
              .find((e) => e.textContent.trim() === '100 件');
            item?.click();
            return !!item;`),
        { message: 'the page size 100' },
      );
      await waitForRange(app, '1-100件');
      await copyText(app, 'P1\nP2\nP3\nP4');
      await app.exec(`document.querySelector('.tab-pane.active .ht_master .wtHolder').scrollTop = 1e6; return true`);
      await app.waitForFrame();
      await pasteAt(app, await cellWithText(app, 't99'));
      await app.waitFor(async () => (await cellTexts(app)).some((r) => r[0] === 'P4'), { message: 'the pasted rows' });
      const shown = (await cellTexts(app)).map((r) => r[0]).slice(-6);
      check(same(shown, ['t97', 't98', 'P1', 'P2', 'P3', 'P4']), `grid after the paste ${JSON.stringify(shown)}`);
      await applyPending(app);
      const stored = (await storedRows(app, table, 'col_1')).map((r) => r[0]);
      const expected = [
        ...Array.from({ length: 98 }, (_, k) => `t${k + 1}`),
        'P1',
        'P2',
        'P3',
        'P4',
        ...Array.from({ length: 50 }, (_, k) => `t${k + 101}`),
      ];
      check(same(stored, expected), `stored order around the paste ${JSON.stringify(stored.slice(95, 106))}`);
    },
  ],
  [
    'a paste wider than the sheet grows no columns and says what it left out',
    async (app) => {
      const table = await showTab(app, 'wide.csv');
      await waitForRange(app, '1-2件');
      await copyText(app, 'x\ty\tz\tw');
      await pasteAt(app, await cellWithText(app, 'b1', 1));
      await app.waitFor(async () => (await cellTexts(app))[0][1] === 'x', { message: 'the pasted cell' });
      await app.waitForFrame();
      const names = await headerNames(app);
      check(same(names, ['A', 'B']), `headers after the paste ${JSON.stringify(names)}`);
      check(same((await cellTexts(app))[0], ['a1', 'x']), `first row ${JSON.stringify((await cellTexts(app))[0])}`);
      await app.waitFor(
        () =>
          app.exec(
            `return [...document.querySelectorAll('.error-toast')].some((t) => t.textContent.includes('3 個の値'))`,
          ),
        { message: 'the notice of the values left out' },
      );
      await applyPending(app);
      check(
        same(await storedRows(app, table), [
          ['a1', 'x'],
          ['a2', 'b2'],
        ]),
        'stored rows equal the grid',
      );
      check(same(await sql(app, `SELECT count(*) FROM pragma_table_info('${table}')`), [['9']]), 'no column added');
    },
  ],
  [
    'quoted cells of a plain-text paste arrive with their TABs, line breaks and quotes',
    async (app) => {
      const table = await showTab(app, 'quoted.csv');
      await waitForRange(app, '1-3件');
      await copyText(app, '"あ\tい"\t"改\n行"\n"q""uote"\tx\n');
      await pasteAt(app, await cellWithText(app, 'a1'));
      await app.waitFor(async () => (await cellTexts(app))[1][0] === 'q"uote', {
        message: `the pasted cells (${JSON.stringify(await cellTexts(app))})`,
      });
      const shown = (await cellTexts(app)).slice(0, 3);
      check(shown[0][0] === 'あ\tい' && shown[2][0] === 'a3' && shown[2][1] === 'b3', `grid ${JSON.stringify(shown)}`);
      await applyPending(app);
      const stored = await storedRows(app, table);
      check(
        same(stored, [
          ['あ\tい', '改\n行'],
          ['q"uote', 'x'],
          ['a3', 'b3'],
        ]),
        `stored ${JSON.stringify(stored)}`,
      );
    },
  ],
  [
    'cells written in the grid get the number and date the import gives the same text',
    async (app) => {
      const table = await showTab(app, 'typed.csv');
      await waitForRange(app, `1-${TYPED.length}件`);
      await copyText(app, TYPED.join('\n'));
      await pasteAt(app, await cellWithText(app, 'x', 2));
      await app.waitFor(async () => (await cellTexts(app))[0][2] === '-12.50', { message: 'the pasted column' });
      await applyPending(app);
      const rows = await sql(
        app,
        `SELECT col_2, col_3, quote(col_2_real), quote(col_3_real), quote(col_2_date), quote(col_3_date)
         FROM "${table}" WHERE deleted_at IS NULL ORDER BY ordinal, id`,
      );
      check(
        same(
          rows.map((r) => r[1]),
          TYPED,
        ),
        `stored texts ${JSON.stringify(rows.map((r) => r[1]))}`,
      );
      const differing = rows.filter((r) => r[2] !== r[3] || r[4] !== r[5]);
      check(differing.length === 0, `companions unlike the import's: ${JSON.stringify(differing)}`);
    },
  ],
  [
    'a date edited in the grid sorts as the date it shows',
    async (app) => {
      const table = await showTab(app, 'dates.csv');
      await waitForRange(app, '1-3件');
      await typeInto(app, 0, 1, '2030-12-31');
      await applyPending(app);
      await noOverlay(app);
      await app.waitFor(
        () =>
          app.exec(
            `const th = [...document.querySelectorAll('.tab-pane.active .ht_clone_top th')].find((t) => t.querySelector('.header-name')?.textContent === 'B');
             if (!th) return false;
             [...th.querySelectorAll('.header-wrapper button')].at(-1).click();
             return true;`,
          ),
        { message: 'the filter button of B' },
      );
      const order = await openedDialog(app, '.sort-filter-dialog .sort-order');
      await (await order.findElement({ css: 'option[value="asc"]' })).click();
      await (
        await (await app.waitForElement('.sort-filter-dialog .sort-type')).findElement({ css: 'option[value="date"]' })
      ).click();
      await (await app.find('.apply-sort-filter')).click();
      await app.waitFor(async () => (await app.findAll('.modal')).length === 0, { message: 'the dialog to close' });
      const shown = await waitForColumn(app, 1, ['2025-06-01', '2026-01-01', '2030-12-31'], 'the rows by date');
      const stored = await sql(app, `SELECT col_2 FROM "${table}" WHERE deleted_at IS NULL ORDER BY col_2_date, id`);
      check(
        same(
          stored.map((r) => r[0]),
          shown,
        ),
        `stored date order ${JSON.stringify(stored)}`,
      );
    },
  ],
  [
    'a sort chosen with edits pending and applied first shows the sorted rows',
    async (app) => {
      const table = await showTab(app, 'sorted.csv');
      await waitForRange(app, '1-5件');
      await typeInto(app, 0, 1, 'edited');
      await app.waitFor(() => isPending(app), { message: 'the edit pending' });
      const sortUp = async () =>
        (
          await (
            await app.findAll('.tab-pane.active .ht_clone_top th .header-wrapper')
          )[0].findElements({ css: 'button' })
        )[0];
      await clickFresh(app, sortUp, 'the sort-up button of A');
      const answer = await openedDialog(app, '.modal.show [data-testid="pending-apply"]');
      // From here React renders late, as on a busy machine, while frames come as usual: the page
      // load that the sort starts in the next frame must still request the new order.
      await app.exec(`
        const post = MessagePort.prototype.postMessage;
        window.__e2eRestorePost = () => { MessagePort.prototype.postMessage = post; };
        MessagePort.prototype.postMessage = function (...args) { setTimeout(() => post.apply(this, args), 120); };
        setTimeout(window.__e2eRestorePost, 3000);
        return true;`);
      await answer.click();
      try {
        await waitForColumn(app, 0, ['a', 'b', 'c', 'd', 'e'], 'the sorted rows', 8000);
      } finally {
        await app.exec('window.__e2eRestorePost?.(); return true');
      }
      // The page stays sorted once React has caught up.
      await new Promise((r) => setTimeout(r, 1000));
      const shown = (await cellTexts(app)).map((r) => r[0]);
      check(same(shown, ['a', 'b', 'c', 'd', 'e']), `rows after a while ${JSON.stringify(shown)}`);
      const stored = await sql(app, `SELECT col_1, col_2 FROM "${table}" WHERE deleted_at IS NULL ORDER BY col_1`);
      check(
        same(stored, [
          ['a', '3'],
          ['b', '5'],
          ['c', '2'],
          ['d', '4'],
          ['e', 'edited'],
        ]),
        `stored ${JSON.stringify(stored)}`,
      );
    },
  ],
  [
    'a reload after the console dropped the table says so and shows no rows as current',
    async (app) => {
      const table = await showTab(app, 'dropped.csv');
      await waitForRange(app, '1-3件');
      await sql(app, `ALTER TABLE "${table}" RENAME TO "${table}_gone"`);
      await clickTool(app, 'tooltip-sql-select');
      const note = await app.waitForElement('.tab-pane.active [data-testid="page-load-failure"]');
      const text = await note.getText();
      check(
        text.includes('データを取得できませんでした。') && text.includes(`no such table: ${table}`),
        `failure note ${text}`,
      );
      await app.waitFor(
        () =>
          app.exec(
            `return [...document.querySelectorAll('.error-toast')].some((t) => t.textContent.includes('データを取得できませんでした。'))`,
          ),
        { message: 'the failure notice' },
      );
      const rows = (await cellTexts(app)).flat().filter((t) => t.trim() !== '');
      check(rows.length === 0, `rows still shown ${JSON.stringify(rows)}`);
      const total = await app.find('.tab-pane.active [data-testid="total-text"]').then((e) => e.getText());
      check(total !== '全 3 件', `total still shown: ${total}`);
      // Back under its name, the sheet shows its rows again and the note goes.
      await sql(app, `ALTER TABLE "${table}_gone" RENAME TO "${table}"`);
      await clickTool(app, 'tooltip-sql-select');
      await app.waitFor(async () => (await cellTexts(app))[0]?.[0] === 'r1', { message: 'the rows again' });
      await app.waitFor(
        async () => (await app.findAll('.tab-pane.active [data-testid="page-load-failure"]')).length === 0,
        {
          message: 'the failure note to go',
        },
      );
    },
  ],
  [
    'after a switch of tabs Ctrl+Z undoes from the tab, and a close mark closes its sheet from the keyboard',
    async (app) => {
      const table = await showTab(app, 'keys.csv');
      await waitForRange(app, '1-2件');
      await typeInto(app, 0, 1, 'typed');
      await app.waitFor(() => isPending(app), { message: 'the edit pending' });
      await showTab(app, 'dropped.csv');
      await showTab(app, 'keys.csv');
      await app.waitFor(async () => (await cellTexts(app))[0]?.[1] === 'typed', {
        message: 'the edit after the switch',
      });
      // The focus is on the tab just clicked.
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
      await app.waitFor(async () => (await cellTexts(app))[0]?.[1] === 'l1', { message: 'the edit undone' });
      await app.waitFor(async () => !(await isPending(app)), { message: 'nothing pending after the undo' });
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('y').keyUp(Key.CONTROL).perform();
      await app.waitFor(async () => (await cellTexts(app))[0]?.[1] === 'typed', { message: 'the edit redone' });
      await applyPending(app);
      check(
        same(await storedRows(app, table), [
          ['k1', 'typed'],
          ['k2', 'l2'],
        ]),
        'stored rows equal the grid',
      );
      // Tab from the tab reaches its close mark; Enter closes the sheet.
      await (await app.find(`.sheet-tab[data-table="${table}"]`)).click();
      await app.driver.actions().sendKeys(Key.TAB).perform();
      check(
        await app.exec(
          `return document.activeElement?.classList.contains('sheet-tab-close') && !!document.activeElement.closest('[data-table="${table}"]')`,
        ),
        'the close mark has the focus',
      );
      await app.driver.actions().sendKeys(Key.ENTER).perform();
      // The edit applied above lives only in memory: closing asks about it too.
      await (await openedDialog(app, '.close-question-dialog [data-testid="close-anyway"]')).click();
      await app.waitFor(async () => (await app.findAll(`.sheet-tab[data-table="${table}"]`)).length === 0, {
        message: 'the sheet to close',
      });
    },
  ],
];
