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
vi.mock('../src/components/handsontable.js', async () => {
  const real = (await vi.importActual('handsontable/dist/handsontable.full.js')).default;
  function RecordedGrid(element, settings) {
    const hot = new real(element, settings);
    grids.push(hot);
    return hot;
  }
  return { default: RecordedGrid };
});

const { default: SheetView } = await import('../src/components/SheetView.jsx');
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

async function until(check, what) {
  for (let i = 0; i < 100; i += 1) {
    if (check()) return;
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
  }
  throw new Error(`timed out waiting for ${what}`);
}

const selects = () => native.calls.filter(([cmd]) => cmd === 'invoke_select').map(([, args]) => args);
const lastGrid = () => grids[grids.length - 1];
const text = (id) => document.querySelector(`[data-testid="${id}"]`)?.textContent;
const button = (id) => document.querySelector(`[data-testid="${id}"]`);

let root;
let container;
let status;

async function mount(file = { table: 'Tsheet0001', name: 'a.csv', status: 'loaded' }) {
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
    root.render(<SheetView file={file} setFiles={() => {}} status={status} setStatus={setStatus} />);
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

  it('walks 2,500 rows in pages of 1,000 and back to the first', async () => {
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

  it('reloads the shown page on "emit-first"', async () => {
    sheet(3);
    await mount();
    await act(async () => native.listeners['emit-first']({ event: 'emit-first', payload: null }));
    await until(() => selects().length === 2, 'the reload');
    expect(selects()[1].offset).toBe(0);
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
        `UPDATE "Tsheet0001" SET "col_1" = 'col_1:2', "col_2" = 'it''s 12', "col_1_real" = NULL, "col_2_real" = NULL WHERE "id" = 101;`,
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
      `UPDATE "Tsheet0001" SET "col_1" = 'a', "col_2" = 'col_2:2', "col_1_real" = NULL, "col_2_real" = NULL WHERE "id" = 101;`,
      `UPDATE "Tsheet0001" SET "col_1" = 'a', "col_2" = 'b', "col_1_real" = NULL, "col_2_real" = NULL WHERE "id" = 101;`,
    ]);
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
