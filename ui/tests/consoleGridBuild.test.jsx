// The console's result grids built by the real grid library.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import Handsontable from '../src/components/handsontable.js';
import ResultGrid from '../src/components/ResultGrid.jsx';
import { resultGridSettings } from '../src/lib/consoleGrid.js';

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

  it("an edit in the grid leaves the console's answer as it was", () => {
    const answer = [['1', 'x']];
    const grid = build(answer);
    grid.setDataAtCell(0, 1, 'edited');
    expect(grid.getDataAtCell(0, 1)).toBe('edited');
    expect(answer).toEqual([['1', 'x']]);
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
