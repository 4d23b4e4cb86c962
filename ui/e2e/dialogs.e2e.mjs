// The sort and filter dialog, the advanced settings dialog and the search bar in the real
// window, on a sheet of mixed cells: sorts by number, date and text, filters with "含む" and
// with ">" as numbers and as text, a quote in a filter value, a rename that keeps the sheet
// active with its sort and filters, a hidden column, and the search bar's keys; screenshots of
// both dialogs and of the search bar with highlighted cells.
import { Key } from 'selenium-webdriver';
import { writeTempFile } from './harness.mjs';
import { activeTable, cellTexts, check, clickTool, drawn, noOverlay, openedDialog, waitForRange } from './gridPage.mjs';

export const timeout = 90000;

// Text, number and date columns with cells that are not numbers or dates among them.
const MIXED = [
  ['b', '10', '2024-03-01'],
  ['a', '9', '2024-01-15'],
  ['c', '100', '2023-12-31'],
  ['50%off', 'abc', ''],
  ["x'y", '5', '2024-02-02'],
  ['A50B', '-1', '2024-01-01 10:00:00'],
]
  .map((r) => r.join(','))
  .join('\r\n');

export async function launchOptions(dir) {
  return { args: [writeTempFile(dir, 'mixed.csv', `${MIXED}\r\n`)] };
}

const column = (rows, k) => rows.map((r) => r[k]);
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// Opens the dialog from the filter button of the header named by the column's letter.
async function openFilter(app, k) {
  await noOverlay(app);
  const letter = 'ABC'[k];
  await app.waitFor(
    () =>
      app.exec(
        `const th = [...document.querySelectorAll('.ht_clone_top th')].find((t) => t.querySelector('.header-name')?.textContent === arguments[0]);
         if (!th) return false;
         [...th.querySelectorAll('.header-wrapper button')].at(-1).click();
         return true;`,
        letter,
      ),
    { message: `the filter button of ${letter}` },
  );
  await openedDialog(app, '.sort-filter-dialog .sort-order');
  await app.waitFor(async () => (await app.findAll('.modal')).length === 1, { message: 'one dialog' });
}

async function choose(app, css, value) {
  const select = await app.waitForElement(css);
  await (await select.findElement({ css: `option[value="${value}"]` })).click();
}

// Selects the field's text, so that the typed text replaces it as it does for a user.
async function typeText(app, css, text) {
  const field = await app.waitForElement(css);
  await app.exec('arguments[0].focus(); arguments[0].select();', field);
  await field.sendKeys(text);
}

async function applyDialog(app, css) {
  await (await app.find(css)).click();
  // Gone from the page, not only hidden: a dialog that fades out still holds its fields.
  await app.waitFor(async () => (await app.findAll('.modal')).length === 0, { message: 'the dialog to close' });
  await noOverlay(app);
  await app.waitForFrame();
}

async function waitForColumn(app, k, expected, what) {
  let seen = null;
  try {
    await app.waitFor(
      async () => {
        seen = column(await cellTexts(app), k);
        return same(seen, expected);
      },
      { timeout: 15000, message: what },
    );
  } catch (e) {
    throw new Error(`${e.message}: expected ${JSON.stringify(expected)}, shown ${JSON.stringify(seen)}`);
  }
}

// Sort and conditions of one column through its dialog.
async function setColumn(app, k, { order = 'none', sortType, conditions = [] }) {
  await openFilter(app, k);
  await choose(app, '.sort-order', order);
  if (sortType) await choose(app, '.sort-type', sortType);
  // Removing the first condition again and again empties the list whatever its length.
  while ((await app.findAll('.sort-filter-dialog [aria-label="remove-condition"]')).length > 0) {
    await (await app.find('.sort-filter-dialog [aria-label="remove-condition"]')).click();
  }
  for (let i = 0; i < conditions.length; i++) {
    await (await app.waitForElement(i === 0 ? '.add-first-condition' : '.add-condition')).click();
    await app.waitForElement(`.filter-condition:nth-of-type(${i + 1}) .condition-operator`);
    const c = conditions[i];
    await choose(app, `.filter-condition:nth-of-type(${i + 1}) .condition-operator`, c.operator);
    await typeText(app, `.filter-condition:nth-of-type(${i + 1}) .condition-value`, c.value);
    if (c.compareType) await choose(app, `.filter-condition:nth-of-type(${i + 1}) .condition-compare`, c.compareType);
  }
}

export const tests = [
  [
    'sorts by number, by date and by text through the dialog',
    async (app) => {
      await app.waitForElement('.sheet-grid .htCore tbody tr td');
      await waitForRange(app, '1-6件');
      await setColumn(app, 1, { order: 'desc', sortType: 'real' });
      await drawn(app, 'dialog-sort-filter');
      await applyDialog(app, '.apply-sort-filter');
      // Cells without a number sort as NULL, after the numbers when descending.
      await waitForColumn(app, 1, ['100', '10', '9', '5', '-1', 'abc'], 'number order');
      await setColumn(app, 2, { order: 'asc', sortType: 'date' });
      await applyDialog(app, '.apply-sort-filter');
      await waitForColumn(
        app,
        2,
        ['', '2023-12-31', '2024-01-01 10:00:00', '2024-01-15', '2024-02-02', '2024-03-01'],
        'date order',
      );
      await setColumn(app, 0, { order: 'asc', sortType: 'string' });
      await applyDialog(app, '.apply-sort-filter');
      await waitForColumn(app, 0, ['50%off', 'A50B', 'a', 'b', 'c', "x'y"], 'text order');
      // Only one column is sorted: the date column lost its sort.
      const active = await app.exec(`return [...document.querySelectorAll('.ht_clone_top th .header-wrapper svg')]
        .filter((svg) => getComputedStyle(svg).color === 'rgb(13, 110, 253)').length`);
      check(active === 1, `one active sort icon, got ${active}`);
      await setColumn(app, 0, { order: 'none' });
      await applyDialog(app, '.apply-sort-filter');
      await waitForColumn(app, 0, ['b', 'a', 'c', '50%off', "x'y", 'A50B'], "the sheet's own order");
    },
  ],
  [
    'filters with 含む 50%, with > as numbers and as text, and with a quote',
    async (app) => {
      await setColumn(app, 0, { conditions: [{ operator: 'LIKE', value: '50%' }] });
      await applyDialog(app, '.apply-sort-filter');
      await waitForColumn(app, 0, ['50%off', 'A50B'], '含む 50%');
      await setColumn(app, 0, { conditions: [] });
      await applyDialog(app, '.apply-sort-filter');
      await setColumn(app, 1, { conditions: [{ operator: '>', value: '9' }] });
      await applyDialog(app, '.apply-sort-filter');
      await waitForColumn(app, 1, ['10', '100'], '> 9 as numbers');
      await setColumn(app, 1, { conditions: [{ operator: '>', value: '9', compareType: 'string' }] });
      await applyDialog(app, '.apply-sort-filter');
      await waitForColumn(app, 1, ['abc'], '> 9 as text');
      await setColumn(app, 1, { conditions: [] });
      await applyDialog(app, '.apply-sort-filter');
      await setColumn(app, 0, { conditions: [{ operator: '=', value: "x'y" }] });
      await applyDialog(app, '.apply-sort-filter');
      await waitForColumn(app, 0, ["x'y"], 'a quote in the value');
      // The filter icon of the filtered column is blue.
      const blue = await app.exec(
        `return document.querySelectorAll('.ht_clone_top th')[1].querySelector('.header-wrapper > div > button svg').style.color`,
      );
      check(/13, 110, 253|#0d6efd/.test(blue), `filter icon colour ${blue}`);
    },
  ],
  [
    'renaming the table keeps the sheet active with its filters',
    async (app) => {
      await clickTool(app, 'tooltip-csv-options');
      await openedDialog(app, '.advanced-settings-dialog .table-name');
      await drawn(app, 'dialog-advanced-settings');
      await typeText(app, '.advanced-settings-dialog .table-name', 'mixed_sheet');
      await applyDialog(app, '.apply-settings');
      await app.waitFor(async () => (await activeTable(app)) === 'mixed_sheet', {
        timeout: 15000,
        message: 'the renamed sheet to be active',
      });
      await waitForColumn(app, 0, ["x'y"], 'the filter after the rename');
      const rows = await app.invoke('invoke_query_console', { query: 'SELECT count(*) FROM "mixed_sheet"' });
      check(same(rows.ok, [['6']]), `renamed table ${JSON.stringify(rows)}`);
      await setColumn(app, 0, { conditions: [] });
      await applyDialog(app, '.apply-sort-filter');
      await waitForRange(app, '1-6件');
    },
  ],
  [
    'keys typed into an open dialog never reach the grid; Tab stays inside; Escape closes it',
    async (app) => {
      const cell = await app.find('.tab-pane.active .ht_master .htCore tbody tr:nth-child(1) td:nth-of-type(1)');
      await cell.click();
      const before = await cellTexts(app);
      const editorOpen = () =>
        app.exec(`const holder = document.querySelector('.handsontableInputHolder');
          return !!holder && getComputedStyle(holder).display !== 'none' && holder.offsetWidth > 0 && !holder.style.left.startsWith('-');`);
      const selected = () =>
        app.exec(`return [...document.querySelectorAll('.ht_master td.current')].map((td) => td.textContent)`);
      const selectedBefore = await selected();
      // The export dialog: a letter, Backspace and Enter go nowhere; Escape still closes it.
      await clickTool(app, 'tooltip-file-export');
      await openedDialog(app, '.modal .export-button');
      await app.driver.actions().sendKeys('o', Key.BACK_SPACE, Key.ENTER).perform();
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      await app.waitFor(async () => (await app.findAll('.modal')).length === 0, {
        message: 'Escape to close the export dialog',
      });
      check(same(await cellTexts(app), before), 'the cells are as they were');
      check(!(await editorOpen()), 'no cell editor opened');
      // The grid had the keys before the dialog opened and has them again: a letter edits.
      await app.waitFor(() => app.exec('return !document.activeElement.closest(".sheet-toolbar")'), {
        message: 'the focus back off the toolbar',
      });
      await app.driver.actions().sendKeys('q').perform();
      await app.waitFor(editorOpen, { message: 'the grid to take keys after the export dialog' });
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      await app.waitFor(async () => !(await editorOpen()), { message: 'the editor to close' });
      // The sort and filter dialog: Tab goes round its controls and leaves the selection alone.
      await openFilter(app, 1);
      for (let i = 0; i < 14; i++) {
        await app.driver.actions().sendKeys(Key.TAB).perform();
        check(await app.exec('return !!document.activeElement.closest(".modal")'), `Tab ${i + 1} left the dialog`);
      }
      await app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB, Key.TAB).keyUp(Key.SHIFT).perform();
      check(await app.exec('return !!document.activeElement.closest(".modal")'), 'Shift+Tab left the dialog');
      check(same(await selected(), selectedBefore), `the grid's selection moved: ${await selected()}`);
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      await app.waitFor(async () => (await app.findAll('.modal')).length === 0, {
        message: 'Escape to close the filter dialog',
      });
      // The focus is back where it was: a letter starts editing the selected cell.
      await app.driver.actions().sendKeys('q').perform();
      await app.waitFor(editorOpen, { message: 'the grid to take keys again' });
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      check(same(await cellTexts(app), before), 'the cancelled edit changed nothing');
    },
  ],
  [
    'the search bar keeps its keys: Enter steps, a typed digit stays in the field, Escape closes',
    async (app) => {
      await (await app.find('.tab-pane.active .ht_master .htCore tbody tr:nth-child(1) td:nth-of-type(3)')).click();
      const before = await cellTexts(app);
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
      await app.waitForElement('.search-bar .search-input');
      const count = async () => (await app.find('.search-count')).getText();
      await app.driver.actions().sendKeys('2024-0', Key.ENTER).perform();
      await app.waitFor(async () => (await count()) === '1/4', { message: `1/4 (now ${await count()})` });
      await app.driver.actions().sendKeys(Key.ENTER).perform();
      await app.waitFor(async () => (await count()) === '2/4', { message: `2/4 (now ${await count()})` });
      check(
        await app.exec('return document.activeElement.classList.contains("search-input")'),
        'the focus stays in the field',
      );
      await app.driver.actions().sendKeys('5', Key.ENTER).perform();
      await app.waitFor(async () => (await count()) === '3/4', { message: `3/4 (now ${await count()})` });
      check(
        (await (await app.find('.search-input')).getAttribute('value')) === '2024-05',
        'the digit went to the field',
      );
      check(same(await cellTexts(app), before), 'no cell changed');
      const pending = await app
        .find('.tab-pane.active [data-testid="tooltip-sql-update"]')
        .then((b) => b.getAttribute('class'));
      check(!pending.includes('bg-warning'), 'nothing pending');
      // The field keeps its text for the next opening; it is emptied for the tests after this one.
      await (await app.find('.search-bar .search-clear')).click();
      await app.exec('document.querySelector(".search-bar .search-input").focus()');
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      await app.waitFor(async () => (await app.findAll('.search-bar')).length === 0, {
        message: 'Escape to close the bar',
      });
    },
  ],
  [
    'an export of the page shown writes its rows in its order, filtered and sorted',
    async (app, ctx) => {
      await setColumn(app, 1, { order: 'desc', sortType: 'real', conditions: [{ operator: '>', value: '5' }] });
      await applyDialog(app, '.apply-sort-filter');
      await waitForColumn(app, 1, ['100', '10', '9'], 'three rows, by number descending');
      const shown = await cellTexts(app);
      const target = `${ctx.tempDir}/page.csv`;
      await app.scriptDialog('save', target);
      await clickTool(app, 'tooltip-file-export');
      await openedDialog(app, '.modal .export-button');
      if (await app.exec('return document.getElementById("all-switch").checked'))
        await (await app.find('#all-switch')).click();
      await app.waitFor(
        async () => (await app.find('.export-dialog')).getText().then((t) => t.includes('現在表示中のデータのみ出力')),
        { message: 'page only' },
      );
      await (await app.find('.modal .export-button')).click();
      const { existsSync, readFileSync } = await import('node:fs');
      await app.waitFor(() => existsSync(target), { timeout: 20000, message: 'the exported file' });
      await app.waitFor(async () => (await app.findAll('.toast')).length === 0, {
        timeout: 20000,
        message: 'the export to finish',
      });
      const expected = shown.map((row) => `${row.map((v) => `"${v.replace(/"/g, '""')}"`).join(',')}\r\n`).join('');
      const written = readFileSync(target, 'utf8').replace(/^\uFEFF/, '');
      check(written === expected, `written ${JSON.stringify(written)} against shown ${JSON.stringify(expected)}`);
      await setColumn(app, 1, { order: 'none', conditions: [] });
      await applyDialog(app, '.apply-sort-filter');
      await waitForRange(app, '1-6件');
    },
  ],
  [
    'a column hidden in the settings is gone from the page after apply',
    async (app) => {
      await clickTool(app, 'tooltip-csv-options');
      await openedDialog(app, '.advanced-settings-dialog .column-enable input');
      await (await app.findAll('.advanced-settings-dialog .column-enable input'))[1].click();
      const shown = async () => (await app.find('.advanced-settings-dialog .shown-count')).getText();
      await app.waitFor(async () => (await shown()) === '2 / 3 列表示中', {
        message: `shown count (now ${await shown()})`,
      });
      await applyDialog(app, '.apply-settings');
      await app.waitFor(async () => (await cellTexts(app))[0]?.length === 2, {
        timeout: 15000,
        message: 'two columns',
      });
      check(same(column(await cellTexts(app), 1).slice(0, 2), ['2024-03-01', '2024-01-15']), 'the date column second');
    },
  ],
  [
    'search finds, steps, hides with Ctrl+F keeping the highlight, and closes with Escape',
    async (app) => {
      const body = await app.find('body');
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
      const input = await app.waitForElement('.search-bar .search-input');
      await input.sendKeys('2024-0', Key.ENTER);
      const count = async () => (await app.find('.search-count')).getText();
      await app.waitFor(async () => (await count()) === '1/4', { message: `1/4 (now ${await count()})` });
      await input.sendKeys(Key.ENTER);
      await app.waitFor(async () => (await count()) === '2/4', { message: '2/4' });
      await input.sendKeys(Key.SHIFT, Key.ENTER);
      await app.waitFor(async () => (await count()) === '1/4', { message: 'back to 1/4' });
      await input.sendKeys(Key.SHIFT, Key.ENTER);
      await app.waitFor(async () => (await count()) === '4/4', { message: 'wrapped to 4/4' });
      const highlighted = async () => (await app.findAll('.ht_master td.search-highlight')).length;
      check((await highlighted()) === 4, `highlighted cells ${await highlighted()}`);
      await drawn(app, 'search-bar-highlight');
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
      await app.waitFor(async () => (await app.findAll('.search-bar')).length === 0, { message: 'hidden bar' });
      check((await highlighted()) === 4, 'highlight kept while hidden');
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
      await app.waitFor(async () => (await count()) === '4/4', { message: 'the old count' });
      await (await app.find('.search-bar .search-input')).sendKeys(Key.ESCAPE);
      await app.waitFor(async () => (await app.findAll('.search-bar')).length === 0, { message: 'closed bar' });
      await app.waitFor(async () => (await highlighted()) === 0, { message: 'highlight removed' });
      check(body !== null, 'page still there');
    },
  ],
];
