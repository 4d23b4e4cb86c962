// The settings of the sheet grid. `view` gives what the hooks need at the moment they run
// (the grid is rebuilt at every page load, the settings list changes in between), so the
// settings never hold a stale copy of the view's state.
import { rowHeaderLabel } from '../lib/paging.js';
import { renderColumnHeader } from './gridHeaders.js';

export const CONTEXT_MENU_ITEMS = {
  cut: { name: '切り取り' },
  copy: { name: 'コピー' },
  paste: { name: '貼り付け' },
  sp1: '---------',
  insert_row_above: { name: '行を上に挿入' },
  insert_row_below: { name: '行を下に挿入' },
  sp2: '---------',
  remove_row: { name: '行を削除' },
  sp3: '---------',
  undo: { name: '元に戻す' },
  redo: { name: 'やり直し' },
};

// view: { shown(), ordinalAt(row), isHighlighted(row, col), onSort(col, order), onFilter(col),
// onColumnMove(moved, target), onColumnResize(col, width), onSelectionEnd(), onMenu(key,
// selection), edit: { afterChange, afterCreateRow, beforeRemoveRow } }
// widths: the shown columns' widths, given at creation so the grid is drawn once at its final
// widths (an array also switches the mouse resizing on).
export function gridSettings(data, names, view, widths = true) {
  return {
    data,
    colWidths: 150,
    rowHeaderWidth: 100,
    rowHeaders: (row) => rowHeaderLabel(view.ordinalAt(row)),
    colHeaders: names,
    columnSorting: false,
    filters: false,
    search: false,
    manualColumnResize: widths,
    manualRowResize: true,
    manualColumnMove: true,
    manualRowMove: false,
    fillHandle: true,
    copyPaste: true,
    outsideClickDeselects: false,
    minRows: 1,
    minCols: 1,
    wordWrap: false,
    trimWhitespace: false,
    autoWrapRow: false,
    autoWrapCol: false,
    renderAllRows: false,
    bindRowsWithHeaders: false,
    trimRows: false,
    width: '100%',
    height: '100%',
    cells: (row, col) => ({ className: view.isHighlighted(row, col) ? 'search-highlight' : '' }),
    contextMenu: {
      callback: (key, selection) => view.onMenu(key, selection),
      items: CONTEXT_MENU_ITEMS,
    },
    afterChange: (changes, source) => view.edit.afterChange(changes, source),
    afterCreateRow: (index, amount, source) => view.edit.afterCreateRow(index, amount, source),
    beforeRemoveRow: (index, amount, rows, source) => view.edit.beforeRemoveRow(index, amount, source),
    afterGetColHeader: (col, th) => {
      if (col < 0) return;
      renderColumnHeader(th, view.shown()[col], {
        onSort: (order) => view.onSort(col, order),
        onFilter: () => view.onFilter(col),
      });
    },
    afterColumnMove: (moved, target) => view.onColumnMove(moved, target),
    afterColumnResize: (col, width) => view.onColumnResize(col, width),
    afterSelectionEnd: () => view.onSelectionEnd(),
  };
}
