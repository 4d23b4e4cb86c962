// The sheet view in a page with the real grid and a fake native side (support/sheetViewPage.jsx):
// what it asks for while it loads and pages, what it shows, and what it sends when edits are
// applied, inserted, removed, undone and redone. Its dialogs, search, export and the rename
// are in sheetViewDialogs.test.jsx.
import { act } from 'react';
import { describe, expect, it, vi } from 'vitest';
import {
  button,
  flush,
  grids,
  headerCell,
  lastGrid,
  mount,
  native,
  page,
  resetEachTest,
  selects,
  sheet,
  text,
  until,
} from './support/sheetViewPage.jsx';

vi.mock('../src/client/index.js', async () => (await import('./support/sheetViewPage.jsx')).clientMock());
vi.mock('../src/grid/handsontable.js', async () => (await import('./support/sheetViewPage.jsx')).recordedGridModule());

resetEachTest();

describe('loading and paging', () => {
  it('describes the sheet, then loads the first page with its columns', async () => {
    sheet(3);
    await mount();
    expect(native.calls[0]).toEqual(['invoke_info', { table: 'Tsheet0001' }]);
    expect(selects()[0]).toEqual({
      table: 'Tsheet0001',
      columns: ['col_1', 'col_2'],
      offset: 0,
      // The page and the row after it, which bounds the rows added below the page.
      limit: 1001,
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
    // Each page with the row before it.
    expect(selects().map((a) => a.offset)).toEqual([0, 999, 1499]);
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
    native.handlers.invoke_select = (args) =>
      new Promise((resolve) => {
        release = () => resolve(quick(args));
      });
    await act(async () => button('tooltip-sql-select').click());
    await until(() => !!overlay(), 'the overlay of a slow page load');
    await act(async () => release());
    await until(() => !overlay(), 'the overlay to go');
  });

  // Guards the fault where closing a tab while one of its page loads was on its way showed
  // "no such table" as a failure: the load ran after the removal of the sheet's table.
  it('shows a failed page load, but not one of a sheet that is being closed', async () => {
    sheet(3);
    const errors = [];
    let view = null;
    await mount(undefined, { onError: (error) => errors.push(error), registerView: (_table, api) => (view = api) });
    native.handlers.invoke_select = () => Promise.reject('no such table: Tsheet0001');
    await act(async () => button('tooltip-sql-select').click());
    await until(() => errors.length === 1, 'the failure shown');
    expect(errors[0]).toMatchObject({ action: 'load', message: expect.stringContaining('no such table') });
    view.setClosing(true);
    await act(async () => button('tooltip-sql-select').click());
    await until(() => selects().length === 3, 'the reload of the closing sheet');
    await flush();
    expect(errors).toHaveLength(1);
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
  it(
    'shows the page as a new grid would: rows, labels, selection, no edits, undo or row heights of the last page',
    { timeout: 90000 },
    async () => {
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
    },
  );

  it('drops a selection that the new page cannot hold, without reporting one', async () => {
    sheet(3);
    await mount();
    const hot = lastGrid();
    await act(async () => hot.selectCell(2, 1));
    expect(page.status.selected).toEqual(['col_2:3']);
    sheet(1);
    await act(async () => button('tooltip-sql-select').click());
    await until(() => text('range-text') === '1-1件', 'the shorter page');
    expect(lastGrid()).toBe(hot);
    expect(hot.getSelected()).toBeUndefined();
    expect(page.status.selected).toEqual(['col_2:3']);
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
    const up = () =>
      page.container.querySelector('.ht_clone_top th .header-wrapper button') ??
      page.container.querySelector('th .header-wrapper button');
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
    await act(async () => page.root.unmount());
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
        `UPDATE "Tsheet0001" SET "col_2" = 'it''s 12', "col_2_real" = NULL, "col_2_date" = NULL WHERE "id" = 101;`,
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
    await act(async () =>
      menu.executeCommand('insert_row_below', [{ start: { row: 0, col: 0 }, end: { row: 0, col: 0 } }]),
    );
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
    expect(list[1]).toMatch(
      /WHERE "id" = \(SELECT "id" FROM "Tsheet0001" WHERE "ordinal" = 15 AND "deleted_at" IS NULL ORDER BY "id" DESC LIMIT 1\);$/,
    );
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
    // The empty line is a copied empty cell: it keeps d on the line below it.
    expect(hot.getData()).toEqual([
      ['col_1:1', 'col_2:1'],
      ['a', 'b'],
      ['', null],
      ['d', null],
    ]);
    expect(hot.getRowHeader(2)).toBe('[new]');
    // Four writes, four undo steps: the last one takes back the last added row's value only.
    await act(async () => hot.undo());
    native.handlers.invoke_update = () => null;
    await act(async () => button('tooltip-sql-update').click());
    await until(() => native.calls.some(([cmd]) => cmd === 'invoke_update'), 'the apply');
    const { list } = native.calls.find(([cmd]) => cmd === 'invoke_update')[1];
    expect(list).toEqual([
      `UPDATE "Tsheet0001" SET "col_1" = 'a', "col_1_real" = NULL, "col_1_date" = NULL WHERE "id" = 101;`,
      `UPDATE "Tsheet0001" SET "col_2" = 'b', "col_2_real" = NULL, "col_2_date" = NULL WHERE "id" = 101;`,
      `INSERT INTO "Tsheet0001" ("ordinal") VALUES (3);`,
      `UPDATE "Tsheet0001" SET "col_1" = '', "col_2" = '', "col_1_real" = NULL, "col_2_real" = NULL, ` +
        `"col_1_date" = NULL, "col_2_date" = NULL WHERE "id" = (SELECT "id" FROM "Tsheet0001" WHERE "ordinal" = 3 ` +
        `AND "deleted_at" IS NULL ORDER BY "id" DESC LIMIT 1);`,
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
    await act(async () =>
      menu.executeCommand('insert_row_above', [{ start: { row: 1, col: 0 }, end: { row: 3, col: 1 } }]),
    );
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
    expect(list).toEqual([
      `UPDATE "Tsheet0001" SET "col_1" = 'back', "col_1_real" = NULL, "col_1_date" = NULL WHERE "id" = 101;`,
    ]);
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
    expect(page.status.selected).toEqual(['col_1:1', 'col_2:1', 'col_1:2', 'col_2:2']);
  });
});
