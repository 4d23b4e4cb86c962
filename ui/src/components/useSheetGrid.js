// The one grid instance of the sheet view: built for a page, given the next page in place while
// its columns stay the same, destroyed on unmount.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { gridLibrary, loadGridLibrary } from './gridLibrary.js';
import { shownColumns } from '../lib/columnSettings.js';
import { rangesFit } from '../lib/selectionValues.js';
import { gridSettings } from './gridSettings.js';

function applyWidths(hot, shown) {
  const resize = hot.getPlugin('manualColumnResize');
  shown.forEach((entry, col) => resize.setManualSize(col, entry.width));
}

function holderOf(container) {
  return container?.querySelector('.ht_master .wtHolder') ?? null;
}

// The grid can take the next page in place when it was built for the same columns, under the
// same names, and still shows them in that order. Building a grid costs far more than the page
// behind it (its plugins, its DOM and its listeners are made anew), so paging, reloads and sort
// or filter changes keep the grid; a column shown, hidden, moved or renamed builds a new one.
function sameColumns(hot, built, origins, names) {
  if (!hot || !built || built.hot !== hot) return false;
  if (built.origins.length !== origins.length || hot.countCols() !== origins.length) return false;
  for (let k = 0; k < origins.length; k += 1) {
    if (built.origins[k] !== origins[k] || built.names[k] !== names[k]) return false;
    if (hot.toPhysicalColumn(k) !== k) return false;
  }
  return true;
}

// Leaves the grid as a new one would be before it takes the page: no open editor or menu, no
// selection (a selection past the new rows would otherwise be moved, and reported, by the grid),
// no row heights set by hand, and the page's widths.
function resetForPage(hot, widths) {
  if (hot.getActiveEditor()?.isOpened()) hot.destroyEditor(true);
  const menu = hot.getPlugin('contextMenu');
  if (menu?.isEnabled()) menu.close();
  hot.deselectCell();
  hot.getPlugin('manualRowResize').manualRowHeights = [];
  const resize = hot.getPlugin('manualColumnResize');
  widths.forEach((width, col) => resize.setManualSize(col, width));
}

// handlers: { onSort(col, order), onFilter(col), onColumnMove(moved, target),
// onColumnResize(col, width), onSelectionEnd(hot) }; isHighlighted(row, col).
export function useSheetGrid({ containerRef, hotRef, columnsRef, editing, isHighlighted, handlers }) {
  const handlersRef = useRef(handlers);
  handlersRef.current = handlers;
  const highlightRef = useRef(isHighlighted);
  highlightRef.current = isHighlighted;
  const { sessionRef, edit, onMenu, startSession, attachGrid } = editing;

  const view = useMemo(
    () => ({
      shown: () => shownColumns(columnsRef.current),
      ordinalAt: (row) => sessionRef.current?.ordinalAt(row),
      isHighlighted: (row, col) => highlightRef.current(row, col),
      onSort: (col, order) => handlersRef.current.onSort(col, order),
      onFilter: (col) => handlersRef.current.onFilter(col),
      onColumnMove: (moved, target) => handlersRef.current.onColumnMove(moved, target),
      onColumnResize: (col, width) => handlersRef.current.onColumnResize(col, width),
      onSelectionEnd: () => handlersRef.current.onSelectionEnd(hotRef.current),
      onMenu: (key, selection) => onMenu(key, selection),
      edit,
    }),
    [columnsRef, sessionRef, hotRef, edit, onMenu],
  );

  // The columns the current grid was built with (none for the empty grid).
  const builtRef = useRef(null);

  const destroy = useCallback(() => {
    builtRef.current = null;
    if (hotRef.current) {
      hotRef.current.destroy();
      hotRef.current = null;
    }
  }, [hotRef]);

  // The empty grid shown before the first page arrives; it takes no edits, since there is no
  // column a statement could write yet.
  // onBuilt(hot) runs once the grid is there.
  const buildEmpty = useCallback((onBuilt) => {
    const Handsontable = gridLibrary();
    if (!Handsontable) {
      // Unless the first page has been shown by then, or the view has gone.
      loadGridLibrary().then(() => {
        if (!hotRef.current && containerRef.current?.isConnected) buildEmpty(onBuilt);
      });
      return;
    }
    destroy();
    sessionRef.current = null;
    hotRef.current = new Handsontable(containerRef.current, {
      ...gridSettings([[null]], [], view),
      readOnly: true,
      contextMenu: false,
    });
    onBuilt?.(hotRef.current);
  }, [containerRef, hotRef, sessionRef, view, destroy]);

  const scrollOffsets = useCallback(() => {
    const holder = holderOf(containerRef.current);
    return holder ? { top: holder.scrollTop, left: holder.scrollLeft } : { top: 0, left: 0 };
  }, [containerRef]);

  // page: the TablePage answer; shown: the entries requested, in the order of `data`. Called
  // once the grid library has loaded (loadGridLibrary).
  const build = useCallback(
    (page, { table, shown, tail, scroll, selection }) => {
      const origins = shown.map((e) => e.origin);
      const names = shown.map((e) => e.name);
      const reuse = sameColumns(hotRef.current, builtRef.current, origins, names);
      if (!reuse) destroy();
      startSession({ table, origins, page, tail });
      // An empty page shows its one empty row with every shown column (the grid counts its
      // columns from the first row).
      const data = page.data.length > 0 ? page.data : [shown.map(() => null)];
      const current = new Map(columnsRef.current.map((e) => [e.origin, e]));
      const widths = shown.map((e) => (current.get(e.origin) ?? e).width);
      let hot = hotRef.current;
      if (reuse) {
        resetForPage(hot, widths);
        hot.loadData(data);
      } else {
        const Handsontable = gridLibrary();
        hot = new Handsontable(containerRef.current, gridSettings(data, names, view, widths));
        hotRef.current = hot;
        builtRef.current = { hot, origins, names };
      }
      attachGrid(hot);
      if (selection && rangesFit(selection, hot.countRows(), hot.countCols())) hot.selectCells(selection, false);
      const holder = holderOf(containerRef.current);
      if (holder && scroll) {
        holder.scrollTop = scroll.top;
        holder.scrollLeft = scroll.left;
      }
      return hot;
    },
    [containerRef, hotRef, columnsRef, view, destroy, startSession, attachGrid],
  );

  // Widths follow the list whenever it changes.
  const refreshColumns = useCallback(() => {
    const hot = hotRef.current;
    if (!hot) return;
    applyWidths(hot, shownColumns(columnsRef.current).slice(0, hot.countCols()));
    hot.render();
  }, [hotRef, columnsRef]);

  useEffect(() => destroy, [destroy]);

  return useMemo(
    () => ({ build, buildEmpty, scrollOffsets, refreshColumns, destroy }),
    [build, buildEmpty, scrollOffsets, refreshColumns, destroy],
  );
}
