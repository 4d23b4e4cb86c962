// The sheet view in a page with the real grid and a fake native side (support/sheetViewPage.jsx):
// its dialogs, search and export, how it stays in step with its data, and apply with rename.
// Loading, paging and editing are in sheetView.test.jsx.
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it, vi } from 'vitest';
import {
  button,
  flush,
  headerCell,
  lastGrid,
  mount,
  native,
  page,
  resetEachTest,
  selects,
  sheet,
  sheetView,
  text,
  until,
} from './support/sheetViewPage.jsx';

const { columnSettingsCache } = await import('../src/lib/columnSettings.js');

vi.mock('../src/client/index.js', async () => (await import('./support/sheetViewPage.jsx')).clientMock());
vi.mock('../src/grid/handsontable.js', async () => (await import('./support/sheetViewPage.jsx')).recordedGridModule());

resetEachTest();

describe('dialogs and search in the view', () => {
  const modalButton = (label) =>
    [...document.body.querySelectorAll('.modal button')].find((b) => b.textContent.trim() === label);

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
    await until(() => page.files[0].table === 'sales', 'the rename');
    expect(native.calls.find(([cmd]) => cmd === 'invoke_table_name_change')[1]).toEqual({
      old: 'Tsheet0001',
      new: 'sales',
    });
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
    await act(async () =>
      window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyF', key: 'f', ctrlKey: true })),
    );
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
    await act(async () =>
      window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyF', key: 'f', ctrlKey: true })),
    );
    expect(document.body.querySelector('.search-bar')).toBeNull();
    await act(async () =>
      window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyF', key: 'f', ctrlKey: true })),
    );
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
    const toast = [...document.body.querySelectorAll('.toast')].find((t) =>
      t.textContent.includes('エクスポート中です...'),
    );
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
      for (const r of records)
        for (const n of r.addedNodes)
          if (n.nodeType === 1) grown.push(n.tagName, ...[...n.querySelectorAll('*')].map((e) => e.tagName));
    });
    again.observe(page.container, { subtree: true, childList: true });
    await act(async () => document.body.querySelector('.apply-settings').click());
    await until(() => selects().length === 2, 'the reload');
    await flush();
    again.disconnect();
    expect(grown).not.toContain('IMG');
    expect(headerName(0)).toBe(markup);
    expect(page.container.querySelector('.ht_clone_top th .header-name')?.textContent).toBe(markup);
    expect(page.container.querySelector('img')).toBeNull();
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
    await act(async () =>
      window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyF', key: 'f', ctrlKey: true })),
    );
    const input = document.body.querySelector('.search-input');
    setValue(input, HTMLInputElement.prototype, 'col_1:2');
    await act(async () => input.dispatchEvent(new Event('input', { bubbles: true })));
    await act(async () => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(document.body.querySelector('.search-count').textContent).toBe('1/1');
    // Shown at row 1, column 1 after the drag: selected and highlighted there, nowhere else.
    expect(hot.getSelectedLast()).toEqual([1, 1, 1, 1]);
    const lit = [];
    for (let r = 0; r < 2; r += 1)
      for (let c = 0; c < 2; c += 1) if (hot.getCellMeta(r, c).className === 'search-highlight') lit.push([r, c]);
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
    const SheetView = await sheetView();
    page.files = [];
    page.container = document.createElement('div');
    document.body.appendChild(page.container);
    page.root = createRoot(page.container);
    await act(async () =>
      page.root.render(
        <SheetView
          file={{ table: 'Tsheet0001', name: 'a.csv', status: 'loading' }}
          setFiles={() => {}}
          status={{}}
          setStatus={() => {}}
        />,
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
    await until(() => page.files[0].table === 'sales', 'the rename');
    // The tabs view mounts a fresh view for the new name.
    await act(async () => page.root.unmount());
    page.container.remove();
    native.handlers.invoke_info = () => ({ total: 3, columns: ['col_1', 'col_2'] });
    await mount(page.files[0]);
    expect(selects().at(-1)).toMatchObject({ table: 'sales', columns: ['col_2'] });
    expect(headerCell(lastGrid(), 0).querySelector('.header-name').textContent).toBe('price');
  });
});
