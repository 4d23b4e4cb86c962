// The sheet's screens on a sheet of 1,000,000 rows, at the window's default size (800x600) and
// at its smallest (800x480): the grid and its toolbar, its dialogs, the search bar and the
// console, each with its screenshot in ui/e2e/artifacts and its controls checked as
// screenLayout.mjs says.
import { Key } from 'selenium-webdriver';
import { activeTable, check, clickTool, drawn, noOverlay, openedDialog, waitForRange } from './gridPage.mjs';
import { layoutProblems } from './pageScripts/layout.js';
import {
  SHEET_FRAME,
  SIZES,
  TOOLBAR,
  choose,
  closeDialog,
  dialogControls,
  resize,
  screen,
  typeIntoField,
} from './screenLayout.mjs';

export const timeout = 180000;

const ROWS = 1000000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let table = null;
let columns = [];

async function openFilterOfFirstColumn(app) {
  await noOverlay(app);
  await app.waitFor(
    () =>
      app.exec(`const th = document.querySelectorAll('.ht_clone_top th')[1];
                if (!th || !th.querySelector('.header-wrapper')) return false;
                [...th.querySelectorAll('.header-wrapper button')].at(-1).click();
                return true;`),
    { message: 'the filter button of the first column' },
  );
  await openedDialog(app, '.sort-filter-dialog .sort-order');
}

// A sheet of 1,000,000 rows, made once through the new sheet dialog and filled by SQL; a
// program started again after a failed test makes it anew.
async function bigSheet(app) {
  if (table && (await activeTable(app)) === table) return;
  await resize(app, SIZES[0]);
  await (await app.waitForElement('.new-sheet-button')).click();
  await openedDialog(app, '.modal input[type="number"]');
  await (await app.find('.modal .modal-footer .btn-primary')).click();
  table = await app.waitFor(() => activeTable(app), { timeout: 20000, message: 'the new sheet' });
  await waitForRange(app, '1-100件');
  columns = (await app.invoke('invoke_info', { table })).ok.columns;
  check(columns.length === 5, `columns ${columns}`);
  const [a, b, c] = columns;
  const filled = await app.invoke('invoke_query_console', {
    query: `WITH RECURSIVE n(i) AS (SELECT 101 UNION ALL SELECT i + 1 FROM n WHERE i < ${ROWS})
            INSERT INTO "${table}" (ordinal, ${a}, ${b}, ${c}, ${b}_real)
            SELECT i, 'データ ' || i || ' 件', i * 10, '2024-01-' || (1 + i % 28), i * 10 FROM n`,
  });
  check(!filled.err, filled.err);
  const named = await app.invoke('invoke_query_console', {
    query: `UPDATE "${table}" SET ${a} = 'テキスト Text 件 ' || ordinal, ${b} = 'Ärger 東京 ' || ordinal WHERE ordinal <= 100`,
  });
  check(!named.err, named.err);
  await clickTool(app, 'tooltip-sql-select');
  await waitForRange(app, '1-1,000件', 60000);
  await app.waitFor(
    async () =>
      (await app.exec('return document.querySelector("[data-testid=total-text]").textContent')) === '全 1,000,000 件',
    {
      timeout: 60000,
      message: 'the total of 1,000,000 rows',
    },
  );
}

export const tests = [
  [
    'the grid and its toolbar on the last page of 1,000,000 rows',
    async (app) => {
      await bigSheet(app);
      await clickTool(app, 'tooltip-pagination-end');
      await waitForRange(app, '999,001-1,000,000件', 60000);
      for (const size of SIZES) {
        await resize(app, size);
        await noOverlay(app);
        await screen(app, 'grid-last-page', size, { ...TOOLBAR, ...SHEET_FRAME });
        // The grid area ends at the tab strip, which ends at the status bar.
        const gaps = await app.exec(`const r = (c) => document.querySelector(c).getBoundingClientRect();
          return [r('.sheet-grid').bottom, r('.sheet-tab-nav-wrapper').top, r('.sheet-tab-nav-wrapper').bottom, r('.status-bar').top, innerHeight, r('.status-bar').bottom]`);
        check(
          gaps[0] <= gaps[1] + 0.5 && gaps[2] <= gaps[3] + 0.5 && gaps[5] <= gaps[4] + 0.5,
          `grid, tab strip, status bar: ${gaps}`,
        );
        // The header's sort and filter marks lie inside their cell, clear of its right border,
        // and are drawn at full strength.
        const marks =
          await app.exec(`return [...document.querySelectorAll('.ht_clone_top thead th')].filter((th) => th.querySelector('.header-wrapper')).map((th) => {
            const cell = th.getBoundingClientRect();
            const icons = [...th.querySelectorAll('.header-wrapper button svg')];
            const right = Math.max(...icons.map((i) => i.getBoundingClientRect().right));
            const faint = icons.filter((i) => Number(getComputedStyle(i).opacity) < 1).length;
            return { room: Math.round((cell.right - right) * 10) / 10, faint };
          })`);
        check(
          marks.length > 0 && marks.every((m) => m.room >= 3 && m.faint === 0),
          `header marks: ${JSON.stringify(marks)}`,
        );
      }
      await clickTool(app, 'tooltip-pagination-start');
      await waitForRange(app, '1-1,000件', 60000);
      for (const size of SIZES) {
        await resize(app, size);
        await screen(app, 'grid-first-page', size, { ...TOOLBAR, ...SHEET_FRAME });
      }
    },
  ],
  [
    'sort and filter dialog: option texts whole, footer reachable',
    async (app) => {
      await bigSheet(app);
      await openFilterOfFirstColumn(app);
      await choose(app, '.sort-filter-dialog .sort-order', 'desc');
      await choose(app, '.sort-filter-dialog .sort-type', 'real');
      await (await app.find('.sort-filter-dialog .add-first-condition')).click();
      for (const [i, operator] of [
        [1, '>'],
        [2, '<'],
        [3, 'LIKE'],
      ]) {
        if (i > 1) await (await app.find('.sort-filter-dialog .add-condition')).click();
        await choose(app, `.filter-condition:nth-of-type(${i}) .condition-operator`, operator);
        await typeIntoField(app, `.filter-condition:nth-of-type(${i}) .condition-value`, String(i * 100));
      }
      await choose(app, '.filter-condition:nth-of-type(2) .condition-compare', 'string');
      for (const size of SIZES) {
        await resize(app, size);
        await app.exec('document.querySelector(".sort-filter-dialog .modal-body").scrollTo(0, 0); return true');
        const controls = dialogControls('.sort-filter-dialog', {
          order: '.sort-filter-dialog .sort-order',
          sortType: '.sort-filter-dialog .sort-type',
          sortBadge: '.sort-filter-dialog .sort-badge',
          conditionBadge: '.sort-filter-dialog .condition-badge',
        });
        await screen(app, 'dialog-sort-filter', size, controls, {
          selects: '.sort-filter-dialog select',
          reachable: {
            operator: '.sort-filter-dialog .condition-operator',
            value: '.sort-filter-dialog .condition-value',
            compare: '.sort-filter-dialog .condition-compare',
            remove: '.sort-filter-dialog [aria-label="remove-condition"]',
            add: '.sort-filter-dialog .add-condition',
          },
        });
        await app.exec(
          'const b = document.querySelector(".sort-filter-dialog .modal-body"); b.scrollTo(0, b.scrollHeight); return true',
        );
        await screen(app, 'dialog-sort-filter-scrolled', size, { footer: '.sort-filter-dialog .modal-footer .btn' });
      }
      await closeDialog(app, '.sort-filter-dialog');
    },
  ],
  [
    'advanced settings dialog: footer reachable, the body scrolls inside the dialog',
    async (app) => {
      await bigSheet(app);
      await clickTool(app, 'tooltip-csv-options');
      await openedDialog(app, '.advanced-settings-dialog .table-name');
      for (const size of SIZES) {
        await resize(app, size);
        await screen(
          app,
          'dialog-advanced',
          size,
          dialogControls('.advanced-settings-dialog', { tableName: '.advanced-settings-dialog .table-name' }),
          {
            reachable: {
              headerRowNames: '.advanced-settings-dialog .header-row-names',
              count: '.advanced-settings-dialog .shown-count',
              enable: '.advanced-settings-dialog .column-enable input',
              name: '.advanced-settings-dialog .column-name',
            },
          },
        );
        await app.exec(
          'const b = document.querySelector(".advanced-settings-dialog .modal-body"); b.scrollTo(0, b.scrollHeight); return true',
        );
        await screen(app, 'dialog-advanced-scrolled', size, { footer: '.advanced-settings-dialog .modal-footer .btn' });
      }
      await closeDialog(app, '.advanced-settings-dialog');
    },
  ],
  [
    'export dialog',
    async (app) => {
      await bigSheet(app);
      await clickTool(app, 'tooltip-file-export');
      await openedDialog(app, '.export-dialog select');
      for (const size of SIZES) {
        await resize(app, size);
        await screen(
          app,
          'dialog-export',
          size,
          dialogControls('.export-dialog', { select: '.export-dialog select' }),
          {
            selects: '.export-dialog select',
            reachable: { bom: '#bom-switch', quote: '#quote-switch', all: '#all-switch' },
          },
        );
      }
      await closeDialog(app, '.export-dialog');
    },
  ],
  [
    'storage mode dialog: taller than the window, its footer stays reachable',
    async (app) => {
      await bigSheet(app);
      await (await app.find('#custom-toggle-switch')).click();
      await openedDialog(app, '.mode-switch-dialog .current-mode-card');
      for (const size of SIZES) {
        await resize(app, size);
        await screen(app, 'dialog-storage-mode', size, dialogControls('.mode-switch-dialog'), {
          reachable: { cards: '.mode-switch-dialog .card-header', warning: '.mode-switch-dialog .alert' },
        });
        await app.exec(
          'const b = document.querySelector(".mode-switch-dialog .modal-body"); b.scrollTo(0, b.scrollHeight); return true',
        );
        await screen(app, 'dialog-storage-mode-scrolled', size, { footer: '.mode-switch-dialog .modal-footer .btn' });
      }
      await closeDialog(app, '.mode-switch-dialog');
    },
  ],
  [
    'search bar with a count beside its close mark',
    async (app) => {
      await bigSheet(app);
      await noOverlay(app);
      await (await app.find('.sheet-grid')).click();
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
      const field = await app.waitForElement('.search-bar .search-input');
      await field.sendKeys('件', Key.ENTER);
      await app.waitFor(
        async () => /\/\d/.test(await app.exec('return document.querySelector(".search-count").textContent')),
        {
          message: 'the match count',
        },
      );
      await sleep(300); // the bar's slide-in
      for (const size of SIZES) {
        await resize(app, size);
        // The bar keeps the focus in its field; the measurement does not blur it.
        await app.driver.actions().move({ x: 1, y: 1 }).perform();
        const shotName = `screen-search-bar-${size[0]}x${size[1]}`;
        await drawn(app, shotName);
        const problems = await app.run(layoutProblems, {
          close: '.search-bar .search-close',
          prev: '.search-bar .search-prev',
          // The clear mark lies inside the field's right end, by design.
          field: '.search-bar div:has(> .search-input)',
          clear: '.search-bar .search-clear',
          run: '.search-bar .search-run',
          next: '.search-bar .search-next',
          count: '.search-bar .search-count small',
          tabStrip: '.sheet-tab-nav-wrapper',
        });
        check(problems.length === 0, `${shotName}:\n  ${problems.join('\n  ')}`);
      }
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    },
  ],
  [
    'console with five results: one line of tabs, the grid below them, the editing badge visible',
    async (app) => {
      await bigSheet(app);
      await app.open('/editor/sql');
      await resize(app, SIZES[0]);
      const editor = await app.waitForElement('.monaco-editor .view-lines', 30000);
      await app.waitFor(
        async () => {
          await editor.click();
          return app.exec('return !!document.activeElement?.closest(".monaco-editor")');
        },
        { timeout: 15000, interval: 300, message: 'the editor to take the focus' },
      );
      const query = `SELECT ${columns[0]}, ${columns[1]} FROM "${table}" LIMIT 50`;
      await app.driver.actions().sendKeys(query).perform();
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      for (let n = 1; n <= 5; n++) {
        await (await app.find('[data-testid="run-button"]')).click();
        await app.waitFor(async () => (await app.findAll('#sql-editor-tabs [role="tab"]')).length === n + 1, {
          timeout: 30000,
          message: `${n} result tabs`,
        });
        await app.waitFor(async () => (await app.findAll('[data-testid="loading-overlay"]')).length === 0, {
          message: 'the overlay to go',
        });
      }
      await app.waitForElement('[data-testid="result-grid"] .ht_master');
      const tabs = {
        // The first tabs; the strip scrolls to the others (checked below).
        tab: '#sql-editor-tabs .nav-item:nth-child(-n+4) .nav-link',
        run: '[data-testid="run-button"]',
        options: '#sql-console-options',
        countBadge: '[data-testid="count-badge"]',
        elapsed: '[data-testid="elapsed-badge"]',
      };
      const oneLine = () =>
        app.exec(`const links = [...document.querySelectorAll('#sql-editor-tabs .nav-link')];
          const tops = new Set(links.map((l) => Math.round(l.getBoundingClientRect().top)));
          const heights = links.map((l) => Math.round(l.getBoundingClientRect().height));
          const strip = document.getElementById('sql-editor-tabs').getBoundingClientRect();
          const grid = document.querySelector('[data-testid="result-grid"], .monaco-editor');
          return { tops: tops.size, heights, strip: strip.bottom, grid: grid ? grid.getBoundingClientRect().top : null,
                   gridBottom: grid ? grid.getBoundingClientRect().bottom : null };`);
      for (const size of SIZES) {
        await resize(app, size);
        await app.exec('document.getElementById("sql-editor-tabs").scrollTo(0, 0); return true');
        // The strip scrolls sideways to every tab, which then lies whole in the window.
        await screen(
          app,
          'console-results',
          size,
          {
            ...tabs,
            resultRows: '[data-testid="result-rows"]',
            grid: '[data-testid="result-grid"]',
          },
          { reachable: { tab: '#sql-editor-tabs .nav-link' } },
        );
        const line = await oneLine();
        check(
          line.tops === 1 && Math.max(...line.heights) === Math.min(...line.heights),
          `tab titles on more than one line: ${JSON.stringify(line)}`,
        );
        check(
          line.grid >= line.strip - 0.5 && line.gridBottom <= size[1] + 0.5,
          `the grid is not between the tabs and the window's end: ${JSON.stringify(line)}`,
        );
      }
      // The editor tab active: its black badge on the black active tab must stand out.
      await (await app.find('#sql-editor-tabs [role="tab"]')).click();
      await app.waitForElement('.monaco-editor .view-lines', 20000);
      for (const size of SIZES) {
        await resize(app, size);
        const shot = await screen(app, 'console-editor', size, {
          ...tabs,
          editing: '#sql-editor-tabs .nav-link.active .badge',
        });
        const rects =
          await app.exec(`const b = document.querySelector('#sql-editor-tabs .nav-link.active .badge').getBoundingClientRect();
          const t = document.querySelector('#sql-editor-tabs .nav-link.active').getBoundingClientRect();
          return { b: [b.left, b.top, b.right, b.bottom], t: [t.left, t.top, t.right, t.bottom] }`);
        const pixel = (x, y) => {
          const o = (Math.round(y) * shot.width + Math.round(x)) * 4;
          return [shot.pixels[o], shot.pixels[o + 1], shot.pixels[o + 2]];
        };
        const [bl, bt, br, bb] = rects.b;
        // The tab's own colour, beside the badge.
        const tabColour = pixel(bl - 3, (bt + bb) / 2);
        const differs = (p) =>
          Math.abs(p[0] - tabColour[0]) + Math.abs(p[1] - tabColour[1]) + Math.abs(p[2] - tabColour[2]) > 60;
        // The badge's outline: its edge pixels, away from the text inside.
        const top = Math.floor(bt);
        const bottom = Math.ceil(bb) - 1;
        const edge = [];
        for (let x = bl + 4; x < br - 4; x += 2) {
          edge.push(
            [0, 1, 2].some((d) => differs(pixel(x, top + d))),
            [0, 1, 2].some((d) => differs(pixel(x, bottom - d))),
          );
        }
        const standingOut = edge.filter(Boolean).length / edge.length;
        check(
          standingOut > 0.8,
          `the editing badge does not stand out from its tab (${Math.round(standingOut * 100)}% of its edge, tab colour ${tabColour})`,
        );
      }
    },
  ],
];
