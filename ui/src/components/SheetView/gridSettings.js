// The settings of the sheet grid. `view` gives what the hooks need at the moment they run
// (the grid is rebuilt at every page load, the settings list changes in between), so the
// settings never hold a stale copy of the view's state.
import { letterName } from '../../lib/letterName.js';
import { rowHeaderLabel } from '../../lib/paging.js';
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

// columns: the settings entries of the grid's columns, in the order of `data`, as they stood
// when the grid was built; every header, width, sort, filter and move is told by the column's
// `origin`, so that they stay with their columns when the view's list changes before the next
// page (an import adding columns, a column hidden) and after the user drags columns around.
// view: { entry(origin), ordinalAt(row), isHighlighted(row, col), onSort(origin, order),
// onFilter(origin), onColumnMove(movedOrigins, targetOrigin), onColumnResize(origin, width),
// onSelectionEnd(), onMenu(key, selection), takesKey(event), edit: { beforeChange, afterChange,
// beforePaste, afterCreateRow, beforeRemoveRow, afterBeginEditing } }
// widths: the shown columns' widths, given at creation so the grid is drawn once at its final
// widths (an array also switches the mouse resizing on).
export function gridSettings(data, columns, view, widths = true) {
  // The column at a visual position of the grid (columns may have been dragged).
  const originAt = (hot, col) => columns[hot.toPhysicalColumn(col)]?.origin;
  let movedOrigins = [];
  let targetOrigin = null;
  return {
    data,
    colWidths: 150,
    rowHeaderWidth: 100,
    rowHeaders: (row) => rowHeaderLabel(view.ordinalAt(row)),
    // The library writes a header text through innerHTML whenever it looks like markup; it is
    // given none, and its header renderer is replaced below by ours, which writes text only.
    colHeaders: () => '',
    columnSorting: false,
    filters: false,
    search: false,
    manualColumnResize: widths,
    manualRowResize: true,
    manualColumnMove: true,
    manualRowMove: false,
    fillHandle: true,
    copyPaste: true,
    // The grid's columns are the sheet's: a paste wider than the grid is cut at its last column
    // instead of growing columns that no statement could store.
    allowInsertColumn: false,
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
    // Keys meant for a dialog, a menu or the search bar never reach the grid.
    beforeKeyDown(event) {
      if (!view.takesKey(event)) event.isImmediatePropagationEnabled = false;
    },
    beforeChange: (changes, source) => view.edit.beforeChange(changes, source),
    afterChange: (changes, source) => view.edit.afterChange(changes, source),
    beforePaste: (data, ranges) => view.edit.beforePaste(data, ranges),
    afterBeginEditing: () => view.edit.afterBeginEditing?.(),
    afterCreateRow: (index, amount, source) => view.edit.afterCreateRow(index, amount, source),
    beforeRemoveRow: (index, amount, rows, source) => view.edit.beforeRemoveRow(index, amount, source),
    afterGetColumnHeaderRenderers(renderers) {
      const hot = this;
      renderers.length = 0;
      renderers.push((col, th) => {
        if (col < 0) {
          // The corner above the row headers keeps the library's empty cell.
          if (!th.firstChild) th.textContent = '\u00a0';
          return;
        }
        const origin = originAt(hot, col);
        const entry = origin === undefined ? undefined : (view.entry(origin) ?? columns[hot.toPhysicalColumn(col)]);
        renderColumnHeader(
          th,
          entry,
          {
            onSort: (order) => origin !== undefined && view.onSort(origin, order),
            onFilter: () => origin !== undefined && view.onFilter(origin),
          },
          letterName(col),
        );
      });
    },
    // The grid's order has changed by the time the move is reported, so the moved columns are
    // named before it.
    beforeColumnMove(moved, target) {
      movedOrigins = moved.map((col) => originAt(this, col)).filter((o) => o !== undefined);
      targetOrigin = target < this.countCols() ? (originAt(this, target) ?? null) : null;
    },
    afterColumnMove: () => view.onColumnMove(movedOrigins, targetOrigin),
    afterColumnResize(col, width) {
      const origin = originAt(this, col);
      if (origin !== undefined) view.onColumnResize(origin, width);
    },
    afterSelectionEnd: () => view.onSelectionEnd(),
  };
}
