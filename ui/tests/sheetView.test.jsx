// The sheet view in a page with the real grid and a fake native side: what it asks for, what
// it shows and what it sends when edits are applied.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { createRoot } from 'react-dom/client';

const native = vi.hoisted(() => ({ handlers: {}, calls: [], listeners: {} }));
vi.mock('../src/client/index.js', () => ({
  invoke: vi.fn(async (cmd, args) => {
    native.calls.push([cmd, args]);
    const handler = native.handlers[cmd];
    if (!handler) throw new Error(`unexpected ${cmd}`);
    return handler(args);
  }),
  listen: vi.fn(async (name, handler) => {
    native.listeners[name] = handler;
    return () => delete native.listeners[name];
  }),
  readClipboardText: vi.fn(async () => native.clipboard ?? ''),
  getAllWindows: vi.fn(async () => []),
  focusWindow: vi.fn(async () => {}),
  createWindow: vi.fn(async () => {}),
  getVersion: vi.fn(async () => '0.7.0'),
  documentDir: vi.fn(async () => '/home/u/Documents'),
  saveDialog: vi.fn(async () => native.savePath ?? null),
}));

// Every grid the view builds, so the test can drive it like a user would.
const grids = vi.hoisted(() => []);
vi.mock('../src/grid/handsontable.js', async () => {
  const real = (await vi.importActual('handsontable/dist/handsontable.full.js')).default;
  function RecordedGrid(element, settings) {
    const hot = new real(element, settings);
    grids.push(hot);
    return hot;
  }
  return { default: RecordedGrid };
});

const { default: SheetView } = await import('../src/components/SheetView/SheetView.jsx');
const { columnSettingsCache } = await import('../src/lib/columnSettings.js');

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
globalThis.requestAnimationFrame ??= (fn) => setTimeout(fn, 0);

// A sheet of `rows` rows of two columns; the page answer follows offset and limit.
function sheet(rows, { stored = (k) => k + 1 } = {}) {
  native.handlers.invoke_info = () => ({ total: rows, columns: ['col_1', 'col_2'] });
  native.handlers.invoke_select = ({ offset, limit, columns }) => {
    const end = limit === 0 ? rows : Math.min(rows, offset + limit);
    const ks = Array.from({ length: Math.max(0, end - offset) }, (_, i) => offset + i);
    return {
      total: rows,
      data: ks.map((k) => columns.map((c) => `${c}:${k + 1}`)),
      ids: ks.map((k) => 100 + k),
      ordinals: ks.map((k) => k + 1),
      storedOrdinals: ks.map(stored),
    };
  };
}

const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

// Generous limits: the grid is slow to build in the test page when the machine is busy.
vi.setConfig({ testTimeout: 60000 });

async function until(check, what) {
  for (let i = 0; i < 1000; i += 1) {
    if (check()) return;
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// A header cell drawn by the grid's own column header renderer (the test page lays out no
// width, so the grid itself draws only its first columns).
function headerCell(hot, col) {
  const renderers = [];
  hot.runHooks('afterGetColumnHeaderRenderers', renderers);
  const th = document.createElement('th');
  renderers.forEach((render) => render(col, th));
  return th;
}

const selects = () => native.calls.filter(([cmd]) => cmd === 'invoke_select').map(([, args]) => args);
const lastGrid = () => grids[grids.length - 1];
const text = (id) => document.querySelector(`[data-testid="${id}"]`)?.textContent;
const button = (id) => document.querySelector(`[data-testid="${id}"]`);

let root;
let container;
let status;
let files;

async function mount(file = { table: 'Tsheet0001', name: 'a.csv', status: 'loaded' }) {
  files = [file];
  const before = selects().length;
  const gridsBefore = grids.length;
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  status = { isInFileBase: false, selected: [] };
  const setStatus = (update) => {
    status = typeof update === 'function' ? update(status) : update;
  };
  await act(async () => {
    const setFiles = (update) => {
      files = typeof update === 'function' ? update(files) : update;
    };
    root.render(<SheetView file={file} setFiles={setFiles} status={status} setStatus={setStatus} />);
  });
  // The empty grid of the mount, then the grid of the first page.
  await until(() => selects().length > before && grids.length > gridsBefore + 1, 'the first page');
}

beforeEach(() => {
  native.handlers = {};
  native.calls = [];
  native.listeners = {};
  native.clipboard = '';
  grids.length = 0;
  columnSettingsCache.map.clear();
  columnSettingsCache.renamed?.clear();
});

afterEach(async () => {
  await act(async () => root?.unmount());
  container?.remove();
  root = null;
});

describe('loading and paging', () => {
  it('describes the sheet, then loads the first page with its columns', async () => {
    sheet(3);
    await mount();
    expect(native.calls[0]).toEqual(['invoke_info', { table: 'Tsheet0001' }]);
    expect(selects()[0]).toEqual({
      table: 'Tsheet0001',
      columns: ['col_1', 'col_2'],
      offset: 0,
      limit: 1000,
      order: {},
      filters: [],
    });
    expect(lastGrid().getData()).toEqual([
      ['col_1:1', 'col_2:1'],
      ['col_1:2', 'col_2:2'],
      ['col_1:3', 'col_2:3'],
    ]);
    expect(text('range-text')).toBe('1-3件');
    expect(text('total-text')).toBe('全 3 件');
    expect(button('tooltip-pagination-prev').disabled).toBe(true);
    expect(button('tooltip-pagination-next').disabled).toBe(true);
    expect(button('tooltip-sql-update').disabled).toBe(true);
  });

  // A full page of 1,000 rows takes a while to build in the test page.
  it('walks 2,500 rows in pages of 1,000 and back to the first', { timeout: 90000 }, async () => {
    sheet(2500);
    await mount();
    const seen = [text('range-text')];
    for (let i = 0; i < 2; i += 1) {
      await act(async () => button('tooltip-pagination-next').click());
      await until(() => selects().length === i + 2, 'the next page');
      await flush();
      seen.push(text('range-text'));
    }
    expect(selects().map((a) => a.offset)).toEqual([0, 1000, 1500]);
    expect(seen).toEqual(['1-1,000件', '1,001-2,000件', '1,501-2,500件']);
    expect(button('tooltip-pagination-next').disabled).toBe(true);
    // "Last" leaves the offset as it is here, so it asks for nothing.
    await act(async () => button('tooltip-pagination-end').click());
    await flush();
    expect(selects()).toHaveLength(3);
    await act(async () => button('tooltip-pagination-start').click());
    await until(() => selects().length === 4, 'the first page again');
    expect(selects()[3].offset).toBe(0);
  });

  it('shows one empty row labelled [new] for an empty sheet', async () => {
    sheet(0);
    await mount();
    const hot = lastGrid();
    expect(hot.countRows()).toBe(1);
    expect(hot.getRowHeader(0)).toBe('[new]');
    await flush();
    expect(text('range-text')).toBe('1-1件');
    expect(button('tooltip-sql-update').disabled).toBe(true);
  });

  it('covers the window only while a page load takes longer than a moment', async () => {
    sheet(3);
    await mount();
    const overlay = () => document.querySelector('[data-testid="loading-overlay"]');
    const quick = native.handlers.invoke_select;
    let seenQuick = false;
    native.handlers.invoke_select = (args) => {
      seenQuick = seenQuick || !!overlay();
      return quick(args);
    };
    await act(async () => button('tooltip-sql-select').click());
    await until(() => selects().length === 2, 'the quick reload');
    await act(() => new Promise((resolve) => setTimeout(resolve, 300)));
    expect(seenQuick || !!overlay()).toBe(false);
    let release;
    native.handlers.invoke_select = (args) => new Promise((resolve) => { release = () => resolve(quick(args)); });
    await act(async () => button('tooltip-sql-select').click());
    await until(() => !!overlay(), 'the overlay of a slow page load');
    await act(async () => release());
    await until(() => !overlay(), 'the overlay to go');
  });

  it('reloads the shown page on "emit-first"', async () => {
    sheet(3);
    await mount();
    await act(async () => native.listeners['emit-first']({ event: 'emit-first', payload: null }));
    await until(() => selects().length === 2, 'the reload');
    expect(selects()[1].offset).toBe(0);
  });
});

describe('the next page in the same grid', () => {
  it('shows the page as a new grid would: rows, labels, selection, no edits, undo or row heights of the last page', { timeout: 90000 }, async () => {
    sheet(2500);
    await mount();
    const hot = lastGrid();
    const plainHeight = hot.getRowHeight(0);
    await act(async () => hot.setDataAtCell(0, 1, 'edited', 'edit'));
    await act(async () => hot.getPlugin('manualRowResize').setManualSize(0, 80));
    await act(async () => hot.selectCell(0, 0, 1, 1));
    expect(button('tooltip-sql-update').disabled).toBe(false);

    // Paging would drop the edit: the user is asked first and chooses to drop it.
    await act(async () => button('tooltip-pagination-next').click());
    await until(() => document.querySelector('[data-testid="pending-discard"]'), 'the question');
    await act(async () => document.querySelector('[data-testid="pending-discard"]').click());
    await until(() => text('range-text') === '1,001-2,000件', 'the next page');
    expect(grids).toHaveLength(2);
    expect(lastGrid()).toBe(hot);
    expect(hot.getData(0, 0, 1, 1)).toEqual([
      ['col_1:1001', 'col_2:1001'],
      ['col_1:1002', 'col_2:1002'],
    ]);
    expect(hot.getRowHeader(0)).toBe('1,001');
    expect(hot.getSelected()).toEqual([[0, 0, 1, 1]]);
    expect(hot.getRowHeight(0)).toBe(plainHeight);
    expect(button('tooltip-sql-update').disabled).toBe(true);
    // The edit belonged to the last page: undo has nothing to take back here.
    await act(async () => hot.undo());
    expect(hot.getDataAtCell(0, 1)).toBe('col_2:1001');
    expect(button('tooltip-sql-update').disabled).toBe(true);
    // Edits of this page are pending, undone and redone as on a new grid.
    await act(async () => hot.setDataAtCell(1, 0, 'again', 'edit'));
    expect(button('tooltip-sql-update').disabled).toBe(false);
    await act(async () => hot.undo());
    expect(hot.getDataAtCell(1, 0)).toBe('col_1:1002');
    expect(button('tooltip-sql-update').disabled).toBe(true);
  });

  it('drops a selection that the new page cannot hold, without reporting one', async () => {
    sheet(3);
    await mount();
    const hot = lastGrid();
    await act(async () => hot.selectCell(2, 1));
    expect(status.selected).toEqual(['col_2:3']);
    sheet(1);
    await act(async () => button('tooltip-sql-select').click());
    await until(() => text('range-text') === '1-1件', 'the shorter page');
    expect(lastGrid()).toBe(hot);
    expect(hot.getSelected()).toBeUndefined();
    expect(status.selected).toEqual(['col_2:3']);
  });

  it('builds a new grid for columns in another order, each keeping its letter', async () => {
    sheet(3);
    await mount();
    const hot = lastGrid();
    await act(async () => hot.getPlugin('manualColumnMove').moveColumn(1, 0));
    await act(async () => button('tooltip-sql-select').click());
    await until(() => selects().length === 2 && lastGrid() !== hot, 'the new grid');
    expect(selects()[1].columns).toEqual(['col_2', 'col_1']);
    expect(lastGrid().getData()[0]).toEqual(['col_2:1', 'col_1:1']);
    expect(lastGrid().toPhysicalColumn(0)).toBe(0);
    const names = [0, 1].map((col) => headerCell(lastGrid(), col).querySelector('.header-name').textContent);
    expect(names).toEqual(['B', 'A']);
  });
});

describe('header sort and column settings', () => {
  it('sorts by the text column from the header button and removes it on a second click', async () => {
    sheet(3);
    await mount();
    const up = () => container.querySelector('.ht_clone_top th .header-wrapper button') ?? container.querySelector('th .header-wrapper button');
    expect(up()).not.toBeNull();
    await act(async () => up().click());
    await until(() => selects().length === 2, 'the sorted page');
    expect(selects()[1].order).toEqual({ col_1: 'asc' });
    await act(async () => up().click());
    await until(() => selects().length === 3, 'the unsorted page');
    expect(selects()[2].order).toEqual({});
  });

  it('keeps a moved column in front after paging and for the next mount of the same table', async () => {
    sheet(3);
    await mount();
    await act(async () => lastGrid().getPlugin('manualColumnMove').moveColumn(1, 0));
    await act(async () => button('tooltip-sql-select').click());
    await until(() => selects().length === 2, 'the reload');
    expect(selects()[1].columns).toEqual(['col_2', 'col_1']);
    await act(async () => root.unmount());
    await mount();
    expect(selects()[2].columns).toEqual(['col_2', 'col_1']);
  });
});

describe('editing and apply', () => {
  it('applies an edit as one UPDATE by id and reloads; undo and redo follow the grid', async () => {
    sheet(3);
    await mount();
    const hot = lastGrid();
    await act(async () => hot.setDataAtCell(1, 1, "it's 12", 'edit'));
    expect(button('tooltip-sql-update').disabled).toBe(false);
    expect(button('tooltip-sql-update').className).toBe('btn btn-sm bg-warning ms-1');
    await act(async () => hot.undo());
    expect(button('tooltip-sql-update').disabled).toBe(true);
    await act(async () => hot.redo());
    expect(button('tooltip-sql-update').disabled).toBe(false);

    native.handlers.invoke_update = () => null;
    await act(async () => button('tooltip-sql-update').click());
    await until(() => selects().length === 2, 'the reload after apply');
    const update = native.calls.find(([cmd]) => cmd === 'invoke_update')[1];
    expect(update).toEqual({
      table: 'Tsheet0001',
      list: [
        `UPDATE "Tsheet0001" SET "col_2" = 'it''s 12', "col_2_real" = NULL WHERE "id" = 101;`,
      ],
    });
    await flush();
    expect(button('tooltip-sql-update').disabled).toBe(true);
  });

  it('inserts below from the menu between stored ordinals and removes a row by id', async () => {
    // Stored ordinals differ from positions after earlier deletions.
    sheet(3, { stored: (k) => (k + 1) * 10 });
    await mount();
    const hot = lastGrid();
    const menu = hot.getPlugin('contextMenu');
    await act(async () => menu.executeCommand('insert_row_below', [{ start: { row: 0, col: 0 }, end: { row: 0, col: 0 } }]));
    expect(hot.countRows()).toBe(4);
    expect(hot.getRowHeader(1)).toBe('[new]');
    expect(hot.getRowHeader(2)).toBe('2');
    await act(async () => hot.setDataAtCell(1, 0, 'n', 'edit'));
    await act(async () => {
      hot.selectCell(3, 0);
      menu.executeCommand('remove_row');
    });
    expect(hot.countRows()).toBe(3);

    native.handlers.invoke_update = () => null;
    await act(async () => button('tooltip-sql-update').click());
    await until(() => native.calls.some(([cmd]) => cmd === 'invoke_update'), 'the apply');
    const { list } = native.calls.find(([cmd]) => cmd === 'invoke_update')[1];
    expect(list[0]).toBe('INSERT INTO "Tsheet0001" ("ordinal") VALUES (15);');
    expect(list[1]).toMatch(/WHERE "id" = \(SELECT "id" FROM "Tsheet0001" WHERE "ordinal" = 15 AND "deleted_at" IS NULL ORDER BY "id" DESC LIMIT 1\);$/);
    expect(list[2]).toMatch(/^UPDATE "Tsheet0001" SET "deleted_at" = \d+ WHERE "id" = 102;$/);
    expect(list).toHaveLength(3);
  });

  it('keeps everything pending after a rejected apply and sends the same list once fixed', async () => {
    sheet(3);
    await mount();
    const hot = lastGrid();
    await act(async () => hot.setDataAtCell(0, 0, 'x', 'edit'));
    await act(async () => hot.setDataAtCell(2, 0, 'y', 'edit'));
    native.handlers.invoke_update = () => {
      throw new Error('no such table: Tsheet0001');
    };
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await act(async () => button('tooltip-sql-update').click());
    await flush();
    expect(button('tooltip-sql-update').disabled).toBe(false);
    expect(selects()).toHaveLength(1);
    expect(errors).toHaveBeenCalled();
    errors.mockRestore();

    native.handlers.invoke_update = () => null;
    await act(async () => button('tooltip-sql-update').click());
    await until(() => selects().length === 2, 'the reload');
    const lists = native.calls.filter(([cmd]) => cmd === 'invoke_update').map(([, a]) => a.list);
    expect(lists).toHaveLength(2);
    expect(lists[1]).toEqual(lists[0]);
    expect(lists[1]).toHaveLength(2);
  });

  it('pastes from the menu one cell at a time and stores rows added past the last row', async () => {
    sheet(2);
    await mount();
    const hot = lastGrid();
    native.clipboard = 'a\tb\tc\r\n\r\nd\n';
    await act(async () => {
      hot.selectCell(1, 0);
      hot.getPlugin('contextMenu').executeCommand('paste', [{ start: { row: 1, col: 0 }, end: { row: 1, col: 0 } }]);
    });
    await flush();
    expect(hot.getData()).toEqual([
      ['col_1:1', 'col_2:1'],
      ['a', 'b'],
      ['d', null],
    ]);
    expect(hot.getRowHeader(2)).toBe('[new]');
    // Three writes, three undo steps: the last one takes back the added row's value only.
    await act(async () => hot.undo());
    native.handlers.invoke_update = () => null;
    await act(async () => button('tooltip-sql-update').click());
    await until(() => native.calls.some(([cmd]) => cmd === 'invoke_update'), 'the apply');
    const { list } = native.calls.find(([cmd]) => cmd === 'invoke_update')[1];
    expect(list).toEqual([
      `UPDATE "Tsheet0001" SET "col_1" = 'a', "col_1_real" = NULL WHERE "id" = 101;`,
      `UPDATE "Tsheet0001" SET "col_2" = 'b', "col_2_real" = NULL WHERE "id" = 101;`,
    ]);
  });
});

describe('undo and redo of insertions and removals', () => {
  it('takes back all rows of one insertion and a removal, keeping edits on the right rows', async () => {
    sheet(4);
    await mount();
    const hot = lastGrid();
    const menu = hot.getPlugin('contextMenu');
    // Three rows above rows 2..4: one undo step, three batches.
    await act(async () => menu.executeCommand('insert_row_above', [{ start: { row: 1, col: 0 }, end: { row: 3, col: 1 } }]));
    expect(hot.countRows()).toBe(7);
    await act(async () => hot.undo());
    expect(hot.countRows()).toBe(4);
    expect(button('tooltip-sql-update').disabled).toBe(true);
    await act(async () => hot.redo());
    expect(hot.countRows()).toBe(7);
    expect([0, 1, 2, 3, 4].map((r) => hot.getRowHeader(r))).toEqual(['1', '[new]', '[new]', '[new]', '2']);
    await act(async () => hot.undo());

    // A removal taken back brings the row back with its id: the edit after it reaches id 101.
    await act(async () => {
      hot.selectCell(1, 0);
      menu.executeCommand('remove_row');
    });
    expect(hot.getRowHeader(1)).toBe('3');
    await act(async () => hot.undo());
    expect(hot.getRowHeader(1)).toBe('2');
    await act(async () => hot.setDataAtCell(1, 0, 'back', 'edit'));
    native.handlers.invoke_update = () => null;
    await act(async () => button('tooltip-sql-update').click());
    await until(() => native.calls.some(([cmd]) => cmd === 'invoke_update'), 'the apply');
    const { list } = native.calls.find(([cmd]) => cmd === 'invoke_update')[1];
    expect(list).toEqual([`UPDATE "Tsheet0001" SET "col_1" = 'back', "col_1_real" = NULL WHERE "id" = 101;`]);
  });

  it('undoes one step per click of the menu item', async () => {
    sheet(3);
    await mount();
    const hot = lastGrid();
    await act(async () => hot.setDataAtCell(0, 0, 'a', 'edit'));
    await act(async () => hot.setDataAtCell(1, 0, 'b', 'edit'));
    await act(async () => {
      hot.selectCell(0, 0);
      hot.getPlugin('contextMenu').executeCommand('undo');
    });
    expect(hot.getDataAtCell(1, 0)).toBe('col_1:2');
    expect(hot.getDataAtCell(0, 0)).toBe('a');
    expect(button('tooltip-sql-update').disabled).toBe(false);
    // A new edit after an undo empties the redo side: redo has nothing left to bring back.
    await act(async () => hot.setDataAtCell(2, 0, 'c', 'edit'));
    expect(hot.isRedoAvailable()).toBe(false);
  });
});

describe('selection report', () => {
  it('hands the selected values to the status bar', async () => {
    sheet(3);
    await mount();
    await act(async () => lastGrid().selectCell(0, 0, 1, 1));
    expect(status.selected).toEqual(['col_1:1', 'col_2:1', 'col_1:2', 'col_2:2']);
  });
});

describe('dialogs and search in the view', () => {
  const modalButton = (label) => [...document.body.querySelectorAll('.modal button')].find((b) => b.textContent.trim() === label);

  it('applies the sort and filter dialog of a column and reloads at the same offset', { timeout: 90000 }, async () => {
    sheet(2500);
    await mount();
    await act(async () => button('tooltip-pagination-next').click());
    await until(() => selects().length === 2, 'the second page');
    // The test page lays out no width, so the grid draws only its first header; the second
    // one is drawn by the grid's header renderer.
    const th = headerCell(lastGrid(), 1);
    expect(th.querySelector('.header-name').textContent).toBe('B');
    const filterButton = [...th.querySelectorAll('button')].at(-1);
    await act(async () => filterButton.click());
    const order = document.body.querySelector('.sort-order');
    expect(document.body.querySelector('.modal-title').textContent).toBe('B - 並べ替え・フィルタ');
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(order, 'desc');
    await act(async () => order.dispatchEvent(new Event('change', { bubbles: true })));
    await act(async () => document.body.querySelector('.add-first-condition').click());
    const value = document.body.querySelector('.condition-value');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(value, "it's");
    await act(async () => value.dispatchEvent(new Event('input', { bubbles: true })));
    await act(async () => modalButton('適用').click());
    await until(() => selects().length === 3, 'the filtered page');
    expect(selects()[2]).toMatchObject({
      offset: 1000,
      order: { col_2: 'desc' },
      filters: [{ column: 'col_2', operator: '=', value: "'it''s'" }],
    });
  });

  it('renames the table, moves the cached settings and follows in the files list', async () => {
    sheet(3);
    await mount();
    native.handlers.invoke_table_name_change = () => null;
    await act(async () => button('tooltip-csv-options').click());
    const name = document.body.querySelector('.table-name');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(name, 'sales');
    await act(async () => name.dispatchEvent(new Event('input', { bubbles: true })));
    await act(async () => document.body.querySelector('.apply-settings').click());
    await until(() => files[0].table === 'sales', 'the rename');
    expect(native.calls.find(([cmd]) => cmd === 'invoke_table_name_change')[1]).toEqual({ old: 'Tsheet0001', new: 'sales' });
    expect(columnSettingsCache.get('sales').map((e) => e.origin)).toEqual(['col_1', 'col_2']);
    expect(columnSettingsCache.get('Tsheet0001')).toEqual([]);
  });

  it('hides a column through the settings dialog and requests the page without it', async () => {
    sheet(3);
    await mount();
    await act(async () => button('tooltip-csv-options').click());
    await act(async () => document.body.querySelectorAll('.column-enable input')[0].click());
    await act(async () => document.body.querySelector('.apply-settings').click());
    await until(() => selects().length === 2, 'the reload');
    expect(selects()[1].columns).toEqual(['col_2']);
  });

  it('toggles the search bar with Ctrl+F, finds cells as shown and clears them on Escape', async () => {
    sheet(3);
    await mount();
    const hot = lastGrid();
    await act(async () => hot.setDataAtCell(2, 0, 'COL_2:1 edited', 'edit'));
    await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyF', key: 'f', ctrlKey: true })));
    const input = document.body.querySelector('.search-input');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, 'col_2:1');
    await act(async () => input.dispatchEvent(new Event('input', { bubbles: true })));
    await act(async () => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(document.body.querySelector('.search-count').textContent).toBe('1/2');
    expect(hot.getSelectedLast()).toEqual([0, 1, 0, 1]);
    expect(hot.getCellMeta(2, 0).className).toBe('search-highlight');
    await act(async () => document.body.querySelector('.search-next').click());
    expect(hot.getSelectedLast()).toEqual([2, 0, 2, 0]);
    // Ctrl+F hides the bar and keeps the matches; Ctrl+F again shows the old count.
    await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyF', key: 'f', ctrlKey: true })));
    expect(document.body.querySelector('.search-bar')).toBeNull();
    await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyF', key: 'f', ctrlKey: true })));
    expect(document.body.querySelector('.search-count').textContent).toBe('2/2');
    const again = document.body.querySelector('.search-input');
    await act(async () => again.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(document.body.querySelector('.search-bar')).toBeNull();
    expect(hot.getCellMeta(2, 0).className).toBe('');
  });

  it('shows the export toast until "emit-finish" and sends the page with the options', async () => {
    sheet(3);
    await mount();
    native.savePath = '/home/u/Documents/out.csv';
    let toastWhenSent = false;
    native.handlers.invoke_export = () => {
      toastWhenSent = document.body.textContent.includes('エクスポート中です...');
      return null;
    };
    await act(async () => button('tooltip-file-export').click());
    const exportButton = document.body.querySelector('.modal .export-button');
    expect(exportButton).not.toBeNull();
    await act(async () => exportButton.click());
    await until(() => native.calls.some(([cmd]) => cmd === 'invoke_export'), 'the export');
    expect(native.calls.find(([cmd]) => cmd === 'invoke_export')[1]).toMatchObject({
      filename: '/home/u/Documents/out.csv',
      table: 'Tsheet0001',
      columns: ['col_1', 'col_2'],
      limit: 1000,
      offset: 0,
    });
    expect(toastWhenSent).toBe(true);
    await flush();
    expect(document.body.textContent).toContain('エクスポート中です...');
    // Above the tab strip and the status bar (1000), below the dialogs' backdrop (1050).
    const toast = [...document.body.querySelectorAll('.toast')].find((t) => t.textContent.includes('エクスポート中です...'));
    const layer = Number(toast.closest('.toast-container').style.zIndex);
    expect(layer).toBeGreaterThan(1000);
    expect(layer).toBeLessThan(1050);
    await act(async () => native.listeners['emit-finish']({ event: 'emit-finish', payload: null }));
    await flush();
    expect(document.body.querySelector('.toast.show')).toBeNull();
    native.savePath = null;
  });
});

describe('the view stays in step with its data', () => {
  const setValue = (el, proto, value) => Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, value);
  const headerName = (col) => headerCell(lastGrid(), col).querySelector('.header-name').textContent;

  it('draws header names only as text, never as markup', async () => {
    sheet(2);
    const markup = '<img src=x onerror="window.__ran = true">';
    await mount();
    native.handlers.invoke_table_name_change = () => {
      throw new Error('refused');
    };
    await act(async () => button('tooltip-csv-options').click());
    const names = document.body.querySelectorAll('.column-name');
    setValue(names[0], HTMLInputElement.prototype, markup);
    await act(async () => names[0].dispatchEvent(new Event('input', { bubbles: true })));
    const grown = [];
    const again = new MutationObserver((records) => {
      for (const r of records) for (const n of r.addedNodes) if (n.nodeType === 1) grown.push(n.tagName, ...[...n.querySelectorAll('*')].map((e) => e.tagName));
    });
    again.observe(container, { subtree: true, childList: true });
    await act(async () => document.body.querySelector('.apply-settings').click());
    await until(() => selects().length === 2, 'the reload');
    await flush();
    again.disconnect();
    expect(grown).not.toContain('IMG');
    expect(headerName(0)).toBe(markup);
    expect(container.querySelector('.ht_clone_top th .header-name')?.textContent).toBe(markup);
    expect(container.querySelector('img')).toBeNull();
  });

  it('keeps headers, widths and filter buttons with the columns the grid shows', async () => {
    sheet(3);
    await mount();
    // A refused rename applied with a hidden column and a new name: the grid keeps its columns
    // until the next page load, and its headers must go on describing them.
    native.handlers.invoke_table_name_change = () => {
      throw new Error('refused');
    };
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await act(async () => button('tooltip-csv-options').click());
    const name = document.body.querySelector('.table-name');
    setValue(name, HTMLInputElement.prototype, 'other');
    await act(async () => name.dispatchEvent(new Event('input', { bubbles: true })));
    const second = document.body.querySelectorAll('.column-name')[1];
    setValue(second, HTMLInputElement.prototype, 'price');
    await act(async () => second.dispatchEvent(new Event('input', { bubbles: true })));
    await act(async () => document.body.querySelectorAll('.column-enable input')[0].click());
    await act(async () => document.body.querySelector('.apply-settings').click());
    await flush();
    errors.mockRestore();
    expect(lastGrid().getDataAtRow(0)).toEqual(['col_1:1', 'col_2:1']);
    expect([headerName(0), headerName(1)]).toEqual(['A', 'price']);
    // The filter button of the first header opens the dialog of the first grid column.
    await act(async () => [...headerCell(lastGrid(), 0).querySelectorAll('button')].at(-1).click());
    expect(document.body.querySelector('.modal-title').textContent).toBe('A - 並べ替え・フィルタ');
    // A width dragged on the second grid column belongs to col_2.
    await act(async () => lastGrid().runHooks('afterColumnResize', 1, 222));
    expect(columnSettingsCache.get('Tsheet0001').find((e) => e.origin === 'col_2').width).toBe(222);
    expect(columnSettingsCache.get('Tsheet0001').find((e) => e.origin === 'col_1').width).toBe(150);
  });

  it('highlights the found cells where they are shown after a column drag', async () => {
    sheet(2);
    await mount();
    const hot = lastGrid();
    await act(async () => hot.getPlugin('manualColumnMove').moveColumn(1, 0));
    await act(async () => hot.render());
    expect(hot.getDataAtRow(0)).toEqual(['col_2:1', 'col_1:1']);
    await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyF', key: 'f', ctrlKey: true })));
    const input = document.body.querySelector('.search-input');
    setValue(input, HTMLInputElement.prototype, 'col_1:2');
    await act(async () => input.dispatchEvent(new Event('input', { bubbles: true })));
    await act(async () => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(document.body.querySelector('.search-count').textContent).toBe('1/1');
    // Shown at row 1, column 1 after the drag: selected and highlighted there, nowhere else.
    expect(hot.getSelectedLast()).toEqual([1, 1, 1, 1]);
    const lit = [];
    for (let r = 0; r < 2; r += 1) for (let c = 0; c < 2; c += 1) if (hot.getCellMeta(r, c).className === 'search-highlight') lit.push([r, c]);
    expect(lit).toEqual([[1, 1]]);
  });

  it('names the columns from the grid shown when the button is pressed', async () => {
    sheet(2);
    await mount();
    await act(async () => button('tooltip-csv-options').click());
    // The page is loaded again while the dialog stays open (an import finishing, for instance);
    // the grid may be a new one or the same one with the new rows.
    // As many rows as before: nothing else on the page changes with the new grid.
    native.handlers.invoke_select = () => ({
      total: 2,
      data: [
        ['id', 'price'],
        ['1', '10'],
      ],
      ids: [7, 8],
      ordinals: [1, 2],
      storedOrdinals: [1, 2],
      filteredTotal: 2,
    });
    await act(async () => native.listeners['emit-first']({ event: 'emit-first', payload: null }));
    await until(() => lastGrid().getDataAtCell(0, 0) === 'id', 'the new page');
    await act(async () => document.body.querySelector('.header-row-names').click());
    expect([...document.body.querySelectorAll('.column-name')].map((el) => el.value)).toEqual(['id', 'price']);
  });

  it('pages by the filtered row count and still shows the whole sheet in the total', async () => {
    native.handlers.invoke_info = () => ({ total: 2500, columns: ['col_1', 'col_2'] });
    native.handlers.invoke_select = ({ offset, limit, filters }) => {
      const passing = filters.length > 0 ? 30 : 2500;
      const end = Math.min(passing, offset + limit);
      const ks = Array.from({ length: Math.max(0, end - offset) }, (_, i) => offset + i);
      return {
        total: 2500,
        data: ks.map((k) => [`a${k}`, `b${k}`]),
        ids: ks.map((k) => k + 1),
        ordinals: ks.map((k) => k + 1),
        storedOrdinals: ks.map((k) => k + 1),
        filteredTotal: passing,
      };
    };
    columnSettingsCache.put('Tsheet0001', [
      { origin: 'col_1', name: 'A', index: 0, enable: true, width: 150, filters: [{ operator: 'LIKE', value: '1' }] },
      { origin: 'col_2', name: 'B', index: 1, enable: true, width: 150 },
    ]);
    await mount();
    await flush();
    expect(selects()[0].filters).toHaveLength(1);
    expect(text('range-text')).toBe('1-30件');
    expect(text('total-text')).toBe('全 2,500 件');
    expect(button('tooltip-pagination-next').disabled).toBe(true);
    await act(async () => button('tooltip-pagination-end').click());
    await flush();
    // The last page of 30 rows is the first: nothing more is asked for.
    expect(selects()).toHaveLength(1);
    expect(text('range-text')).toBe('1-30件');
  });

  it('keeps asking for the description of a loading sheet until its table exists', async () => {
    sheet(2);
    const described = native.handlers.invoke_info;
    let asked = 0;
    native.handlers.invoke_info = (args) => {
      asked += 1;
      if (asked === 1) throw new Error('no such table: Tsheet0001');
      return described(args);
    };
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    files = [];
    container = document.createElement('div');
    document.body.appendChild(container);
    root = createRoot(container);
    await act(async () =>
      root.render(
        <SheetView file={{ table: 'Tsheet0001', name: 'a.csv', status: 'loading' }} setFiles={() => {}} status={{}} setStatus={() => {}} />,
      ),
    );
    await until(() => selects().length > 0, 'the first page after the table appeared');
    errors.mockRestore();
    expect(asked).toBeGreaterThanOrEqual(2);
    expect(selects()[0].columns).toEqual(['col_1', 'col_2']);
  });
});

describe('apply and rename', () => {
  it('clears the pending list after a successful apply whose reload fails', async () => {
    sheet(3);
    await mount();
    const hot = lastGrid();
    await act(async () => hot.setDataAtCell(0, 0, 'x', 'edit'));
    native.handlers.invoke_update = () => null;
    native.handlers.invoke_select = () => {
      throw new Error('database is locked');
    };
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await act(async () => button('tooltip-sql-update').click());
    await until(() => selects().length === 2, 'the reload');
    await flush();
    errors.mockRestore();
    expect(button('tooltip-sql-update').disabled).toBe(true);
    // Neither a second apply nor an undo brings the applied statement back.
    await act(async () => hot.undo());
    await act(async () => button('tooltip-sql-update').click());
    await flush();
    expect(native.calls.filter(([cmd]) => cmd === 'invoke_update')).toHaveLength(1);
    expect(button('tooltip-sql-update').disabled).toBe(true);
  });

  it('takes edits again with the next page after an apply whose reload failed', async () => {
    sheet(3);
    await mount();
    const hot = lastGrid();
    await act(async () => hot.setDataAtCell(0, 0, 'x', 'edit'));
    native.handlers.invoke_update = () => null;
    const select = native.handlers.invoke_select;
    native.handlers.invoke_select = () => {
      throw new Error('database is locked');
    };
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await act(async () => button('tooltip-sql-update').click());
    await until(() => selects().length === 2, 'the failed reload');
    await flush();
    errors.mockRestore();
    native.handlers.invoke_select = select;
    await act(async () => button('tooltip-sql-select').click());
    await until(() => selects().length === 3, 'the next page');
    await flush();
    // The same columns: the grid that took no edits shows the next page and takes edits again.
    expect(lastGrid()).toBe(hot);
    expect(hot.getCellMeta(1, 0).readOnly).toBe(false);
    await act(async () => hot.setDataAtCell(1, 0, 'y', 'edit'));
    expect(button('tooltip-sql-update').disabled).toBe(false);
  });

  it('carries hidden columns and names over to the renamed table', async () => {
    sheet(3);
    await mount();
    native.handlers.invoke_table_name_change = () => null;
    await act(async () => button('tooltip-csv-options').click());
    const name = document.body.querySelector('.table-name');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(name, 'sales');
    await act(async () => name.dispatchEvent(new Event('input', { bubbles: true })));
    const second = document.body.querySelectorAll('.column-name')[1];
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(second, 'price');
    await act(async () => second.dispatchEvent(new Event('input', { bubbles: true })));
    await act(async () => document.body.querySelectorAll('.column-enable input')[0].click());
    await act(async () => document.body.querySelector('.apply-settings').click());
    await until(() => files[0].table === 'sales', 'the rename');
    // The tabs view mounts a fresh view for the new name.
    await act(async () => root.unmount());
    container.remove();
    native.handlers.invoke_info = () => ({ total: 3, columns: ['col_1', 'col_2'] });
    await mount(files[0]);
    expect(selects().at(-1)).toMatchObject({ table: 'sales', columns: ['col_2'] });
    expect(headerCell(lastGrid(), 0).querySelector('.header-name').textContent).toBe('price');
  });
});
