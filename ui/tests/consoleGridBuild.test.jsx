// The console's result grids built by the real grid library.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import Handsontable from '../src/grid/handsontable.js';
import ResultGrid from '../src/components/SqlConsole/ResultGrid.jsx';
import { RESULT_COLUMN_WIDTH, RESULT_ROW_HEADER_WIDTH, resultGridSettings } from '../src/lib/consoleGrid.js';

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

const built = [];
afterEach(() => {
  for (const { grid, element } of built.splice(0)) {
    grid.destroy();
    element.remove();
  }
});

function build(answer) {
  const element = document.createElement('div');
  document.body.appendChild(element);
  const grid = new Handsontable(element, resultGridSettings(answer));
  built.push({ grid, element });
  return grid;
}

describe('result grids of the real grid library', () => {
  // Guards the fault where a statement without rows (an INSERT, a CREATE TABLE) crashed the
  // whole console window: the library took an empty list for records and refused the one
  // column that the minimum asks for.
  it('an answer without rows shows one empty cell', () => {
    const grid = build([]);
    expect(grid.countRows()).toBe(1);
    expect(grid.countCols()).toBe(1);
    expect(grid.getDataAtCell(0, 0) ?? '').toBe('');
  });

  it('three rows of two values show as three rows under A and B, numbered from 1', () => {
    const grid = build([
      ['1', 'x'],
      ['2', ''],
      ['3', 'z'],
    ]);
    expect(grid.countRows()).toBe(3);
    expect(grid.countCols()).toBe(2);
    expect(grid.getDataAtCell(2, 1)).toBe('z');
    expect(grid.getDataAtCell(1, 1)).toBe('');
    expect(grid.getColHeader(0)).toBe('A');
    expect(grid.getColHeader(1)).toBe('B');
    expect(grid.getRowHeader(0)).toBe(1);
  });

  // What a user of the console's result grid would miss, each shown by what the grid does.
  const twoRows = () =>
    build([
      ['1', 'x'],
      ['2', 'y'],
    ]);
  // The editor's way of storing what was typed (the test document cannot open the editor).
  const edit = (grid, row, col, text) => {
    grid.selectCell(row, col);
    grid.getActiveEditor().saveValue([[text]], false);
  };
  // A cell drawn by the grid's own renderer for it.
  const drawnCell = (grid, row, col) => {
    const td = document.createElement('td');
    grid.getCellRenderer(row, col)(
      grid,
      td,
      row,
      col,
      grid.colToProp(col),
      grid.getDataAtCell(row, col),
      grid.getCellMeta(row, col),
    );
    return td;
  };
  it.each([
    [
      'its cells can be edited',
      (grid) => {
        edit(grid, 0, 1, 'edited');
        return grid.getDataAtCell(0, 1) === 'edited';
      },
    ],
    [
      'leading and trailing blanks of a cell are kept and shown',
      (grid) => {
        edit(grid, 0, 1, '  padded  ');
        return drawnCell(grid, 0, 1).textContent === '\u00a0\u00a0padded\u00a0\u00a0';
      },
    ],
    ['it has its own context menu', (grid) => grid.getPlugin('contextMenu').isEnabled()],
    ['its cells can be copied, cut and pasted', (grid) => grid.getPlugin('copyPaste').isEnabled()],
    ['its fill handle fills cells', (grid) => grid.getPlugin('autofill').isEnabled()],
    [
      'its columns and rows can be resized with the mouse',
      (grid) => grid.getPlugin('manualColumnResize').isEnabled() && grid.getPlugin('manualRowResize').isEnabled(),
    ],
    [
      'its columns can be dragged to another place, its rows cannot',
      (grid) => grid.getPlugin('manualColumnMove').isEnabled() && !grid.getPlugin('manualRowMove').isEnabled(),
    ],
    [
      'its columns are 150px wide after a row-number column of 100px',
      (grid) =>
        grid.getColWidth(0) === RESULT_COLUMN_WIDTH && grid.getSettings().rowHeaderWidth === RESULT_ROW_HEADER_WIDTH,
    ],
    ['its cell texts stay on one line', (grid) => drawnCell(grid, 0, 1).classList.contains('htNoWrap')],
    [
      'a click outside it keeps the selection',
      (grid) => {
        grid.selectCell(1, 1);
        document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
        document.body.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
        return JSON.stringify(grid.getSelected()) === JSON.stringify([[1, 1, 1, 1]]);
      },
    ],
    [
      'the arrow keys stop at its last column',
      (grid) => {
        grid.selectCell(0, 1);
        grid.listen();
        document.documentElement.dispatchEvent(
          new KeyboardEvent('keydown', { key: 'ArrowRight', keyCode: 39, bubbles: true }),
        );
        return JSON.stringify(grid.getSelected()) === JSON.stringify([[0, 1, 0, 1]]);
      },
    ],
  ])('%s', (_name, holds) => {
    const focus = vi.spyOn(window, 'focus').mockImplementation(() => {});
    try {
      expect(holds(twoRows())).toBe(true);
    } finally {
      focus.mockRestore();
    }
  });

  // The grid copies a row of the answer only when it first changes it; every way of changing
  // rows must leave the console's answer as it came, while the grid shows the change.
  const sortByFirst = (grid) => grid.getPlugin('columnSorting').sort({ column: 0, sortOrder: 'desc' });
  it.each([
    ['an edited cell', (grid) => grid.setDataAtCell(0, 1, 'edited'), (grid) => grid.getDataAtCell(0, 1) === 'edited'],
    [
      'an edit after a sort, on the row the sort moved',
      (grid) => {
        sortByFirst(grid);
        grid.setDataAtCell(0, 1, 'edited');
      },
      (grid) => grid.getDataAtCell(0, 1) === 'edited' && grid.getSourceDataAtCell(2, 1) === 'edited',
    ],
    [
      'a paste over two rows',
      (grid) =>
        grid.populateFromArray(1, 0, [
          ['p', 'q'],
          ['r', 's'],
        ]),
      (grid) => grid.getDataAtCell(2, 1) === 's',
    ],
    [
      'a paste beyond the last row and column',
      (grid) =>
        grid.populateFromArray(2, 1, [
          ['p', 'q'],
          ['r', 's'],
        ]),
      (grid) => grid.countRows() === 4 && grid.getDataAtCell(2, 2) === 'q',
    ],
    [
      'an inserted column',
      (grid) => grid.alter('insert_col', 1),
      (grid) => grid.countCols() === 3 && grid.getDataAtCell(0, 2) === 'x',
    ],
    [
      'a removed column',
      (grid) => grid.alter('remove_col', 0),
      (grid) => grid.countCols() === 1 && grid.getDataAtCell(0, 0) === 'x',
    ],
    [
      'a removed column brought back by undo',
      (grid) => {
        grid.alter('remove_col', 0);
        grid.undo();
      },
      (grid) => grid.countCols() === 2 && grid.getDataAtCell(1, 0) === '2',
    ],
    [
      'an edit undone and redone',
      (grid) => {
        grid.setDataAtCell(1, 1, 'edited');
        grid.undo();
        grid.redo();
      },
      (grid) => grid.getDataAtCell(1, 1) === 'edited',
    ],
    [
      'removed and inserted rows',
      (grid) => grid.alter('remove_row', 0) || grid.alter('insert_row', 0),
      (grid) => grid.countRows() === 3,
    ],
  ])("%s leaves the console's answer as it was", (_name, change, shown) => {
    const answer = [
      ['1', 'x'],
      ['2', 'y'],
      ['3', 'z'],
    ];
    const grid = build(answer);
    change(grid);
    expect(shown(grid)).toBe(true);
    expect(answer).toEqual([
      ['1', 'x'],
      ['2', 'y'],
      ['3', 'z'],
    ]);
  });

  // Sorting switches on the library's watch of the data unless told not to: a deep copy of the
  // whole answer, compared again at every key press and click, seconds for a large answer.
  it('a sortable grid does not watch its data for outside changes', async () => {
    const grid = build([
      ['2', 'b'],
      ['1', 'a'],
    ]);
    // The library switches the watch on from a timer after the grid is built.
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(grid.getPlugin('observeChanges').isEnabled()).toBe(false);
    grid.getPlugin('columnSorting').sort({ column: 0, sortOrder: 'asc' });
    expect(grid.getDataAtCell(0, 1)).toBe('a');
  });

  // Each drawing of the grid walks the height of every row: a second one at build time costs a
  // tenth of a second at 100,000 rows, and was made only for headers whose width may grow.
  it('is drawn once when built, with sortable headers that sort on a click', () => {
    const element = document.createElement('div');
    document.body.appendChild(element);
    let draws = 0;
    const grid = new Handsontable(element, {
      ...resultGridSettings([
        ['2', 'b'],
        ['1', 'a'],
      ]),
      afterRender: () => {
        draws += 1;
      },
    });
    built.push({ grid, element });
    expect(draws).toBe(1);
    const header = element.querySelector('.ht_clone_top thead th:nth-child(2) .colHeader');
    expect(header.classList.contains('columnSorting')).toBe(true);
    expect(header.classList.contains('sortAction')).toBe(true);
    // The grid takes the window's focus on a click, which the test document cannot give.
    const focus = vi.spyOn(window, 'focus').mockImplementation(() => {});
    header.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    header.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
    expect(grid.getDataAtCell(0, 1)).toBe('a');
    const sorted = element.querySelector('.ht_clone_top thead th:nth-child(2) .colHeader');
    expect(sorted.classList.contains('ascending')).toBe(true);
    focus.mockRestore();
  });

  it('ResultGrid mounts an answer without rows without throwing', () => {
    const container = document.createElement('div');
    document.body.appendChild(container);
    const root = createRoot(container);
    expect(() => act(() => root.render(<ResultGrid data={[]} />))).not.toThrow();
    expect(container.querySelector('.handsontable')).not.toBeNull();
    act(() => root.unmount());
    container.remove();
  });
});
