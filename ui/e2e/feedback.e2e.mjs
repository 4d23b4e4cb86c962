// What the sheet view tells and where it shows it, in the real window: a new page (another
// page, a sort, the first or last page) shown from its first row (or its last), the range and
// total texts with rows inserted in the view, and the keyboard's way into and out of the grid.
import { Key } from 'selenium-webdriver';
import { writeTempFile } from './harness.mjs';
import { activeTable, check, clickTool, noOverlay, rowHeaderTexts, waitForRange } from './gridPage.mjs';

export const timeout = 120000;

function rows(n) {
  let text = '';
  for (let i = 1; i <= n; i++) text += `${i},name${i}\r\n`;
  return text;
}

export async function launchOptions(dir) {
  return { args: [writeTempFile(dir, 'big.csv', rows(2500)), writeTempFile(dir, 'small.csv', rows(9))] };
}

async function showTab(app, name) {
  await noOverlay(app);
  const tab = await app.waitFor(
    async () => {
      for (const el of await app.findAll('.sheet-tab')) {
        if ((await el.getText()).trim().startsWith(name) && (await el.findElements({ css: '.spinner' })).length === 0)
          return el;
      }
      return null;
    },
    { timeout: 15000, message: `tab ${name}` },
  );
  await tab.click();
  await app.waitFor(async () => (await activeTable(app)) === (await tab.getAttribute('data-table')), {
    message: 'tab switch',
  });
}

const HOLDER = '.sheet-grid .ht_master .wtHolder';
const scrolled = (app) =>
  app.exec(
    `const h = document.querySelector(arguments[0]); return { top: h.scrollTop, bottom: h.scrollHeight - h.clientHeight - h.scrollTop }`,
    HOLDER,
  );
const scrollDown = async (app) => {
  await app.exec('document.querySelector(arguments[0]).scrollTop = 5000; return true', HOLDER);
  await app.waitFor(async () => (await scrolled(app)).top > 1000, { message: 'the grid to scroll down' });
};
const firstShownRow = async (app) => (await rowHeaderTexts(app))[0];

// Where the focus is, described by what the test needs to know.
const focused = (app) =>
  app.exec(`const e = document.activeElement;
    return { testid: e?.getAttribute('data-testid') ?? null, entry: !!e?.classList.contains('grid-entry'),
             header: !!e?.closest('.ht_clone_top'), strip: !!e?.closest('.sheet-tab-nav-wrapper'),
             // The grid has the keys: the focus on the page itself or on the grid's own editor field.
             grid: e === document.body || !!e?.classList.contains('handsontableInput') }`);
const current = (app) =>
  app.exec(`const td = document.querySelector('.sheet-grid .ht_master .htCore td.current');
    if (!td) return null;
    return [td.parentElement.rowIndex - 1, [...td.parentElement.children].indexOf(td) - 1]`);

export const tests = [
  [
    'another page, a sort and the first or last page are shown from their first row, the last page at its last row',
    async (app) => {
      await showTab(app, 'big.csv');
      await waitForRange(app, '1-1,000件');
      const steps = [
        ['next', () => clickTool(app, 'tooltip-pagination-next'), '1,001-2,000件', 'top'],
        ['first', () => clickTool(app, 'tooltip-pagination-start'), '1-1,000件', 'top'],
        // Already on the first page: the first row is brought back into view, without a reload.
        ['first again', () => clickTool(app, 'tooltip-pagination-start'), '1-1,000件', 'top'],
        ['last', () => clickTool(app, 'tooltip-pagination-end'), '1,501-2,500件', 'bottom'],
        [
          'a header sort',
          () =>
            app.exec(
              `document.querySelectorAll('.ht_clone_top th')[1].querySelector('.header-wrapper button').click(); return true`,
            ),
          '1,501-2,500件',
          'top',
        ],
      ];
      for (const [name, act, range, place] of steps) {
        await scrollDown(app);
        await act();
        await waitForRange(app, range);
        await noOverlay(app);
        await app.waitFor(async () => (await scrolled(app))[place] <= 1, {
          timeout: 5000,
          message: `${name}: the grid at its ${place} (now ${JSON.stringify(await scrolled(app))})`,
        });
      }
      // The sort ran over the whole sheet; its first row is shown.
      await clickTool(app, 'tooltip-pagination-start');
      await waitForRange(app, '1-1,000件');
      check((await firstShownRow(app)) === '1', `the first row shown is ${await firstShownRow(app)}`);
    },
  ],
  [
    'rows inserted in the view count in the range and the total, which never read a range past the total',
    async (app) => {
      await showTab(app, 'small.csv');
      await waitForRange(app, '1-9件');
      for (const row of [0, 0]) {
        const cell = await app.find(`.ht_master .htCore tbody tr:nth-child(${row + 1}) td:nth-of-type(1)`);
        await app.driver.actions().contextClick(cell).perform();
        const item = await app.waitFor(
          async () => {
            for (const td of await app.findAll('.htContextMenu td'))
              if ((await td.getText()).trim() === '行を上に挿入') return td;
            return null;
          },
          { message: 'the insert item' },
        );
        await item.click();
      }
      await app.waitFor(async () => (await rowHeaderTexts(app)).filter((t) => t === '[new]').length === 2, {
        message: 'two new rows',
      });
      await waitForRange(app, '1-11件');
      const total = await app.exec('return document.querySelector("[data-testid=total-text]").textContent');
      check(total === '全 11 件', `the total reads ${total}`);
    },
  ],
  [
    'Tab reaches the grid, moves between cells there, and Ctrl+Tab leaves it for the rest of the window',
    async (app) => {
      await showTab(app, 'big.csv');
      await noOverlay(app);
      await app.exec('document.querySelector("[data-testid=tooltip-file-export]").focus(); return true');
      await app.driver.actions().sendKeys(Key.TAB).perform();
      await app.waitFor(async () => JSON.stringify(await current(app)) === '[0,0]', {
        message: `the first cell (now ${JSON.stringify(await current(app))})`,
      });
      // The grid takes the focus from the entry for its own key field a moment after the
      // selection; a Tab sent before that reaches the entry, not the grid.
      await app.waitFor(
        async () =>
          app.exec(
            'const a = document.activeElement; return !!a && (a.id === "HandsontableCopyPaste" || !!a.closest(".handsontable"));',
          ),
        { message: 'the grid to take the focus' },
      );
      await app.driver.actions().sendKeys(Key.TAB).perform();
      await app.waitFor(async () => JSON.stringify(await current(app)) === '[0,1]', {
        message: `Tab to the next cell (now ${JSON.stringify(await current(app))})`,
      });
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys(Key.TAB).keyUp(Key.CONTROL).perform();
      const left = await focused(app);
      check(left.header || left.strip, `Ctrl+Tab left the grid for ${JSON.stringify(left)}`);
      // Out of the grid, Tab goes on through the window's controls to the tab strip.
      for (let i = 0; i < 20 && !(await focused(app)).strip; i++)
        await app.driver.actions().sendKeys(Key.TAB).perform();
      check((await focused(app)).strip, `Tab never reached the tab strip: ${JSON.stringify(await focused(app))}`);
      // Shift+Tab comes back to the grid, at the cell selected before.
      const back = () => app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
      for (let i = 0; i < 20 && !(await focused(app)).grid; i++) {
        await back();
      }
      await app.waitFor(async () => JSON.stringify(await current(app)) === '[0,1]', {
        message: `back at the cell (now ${JSON.stringify(await current(app))})`,
      });
      // A clicked cell: Ctrl+Shift+Tab leaves the grid backwards, to the toolbar.
      await (await app.find('.ht_master .htCore tbody tr:nth-child(3) td:nth-of-type(2)')).click();
      await app.waitFor(async () => JSON.stringify(await current(app)) === '[2,1]', { message: 'the clicked cell' });
      await app.waitForFrame();
      await app.driver
        .actions()
        .keyDown(Key.CONTROL)
        .keyDown(Key.SHIFT)
        .sendKeys(Key.TAB)
        .keyUp(Key.SHIFT)
        .keyUp(Key.CONTROL)
        .perform();
      const toolbar = await focused(app);
      check(toolbar.testid === 'tooltip-file-export', `Ctrl+Shift+Tab left the grid for ${JSON.stringify(toolbar)}`);
      await app.driver.actions().sendKeys(Key.TAB).perform();
      await app.waitFor(async () => JSON.stringify(await current(app)) === '[2,1]', {
        message: `Tab back into the clicked cell (now ${JSON.stringify(await current(app))})`,
      });
    },
  ],
];
