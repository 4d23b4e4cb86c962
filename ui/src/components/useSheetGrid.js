// The one grid instance of the sheet view: built afresh for every page, destroyed on unmount.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import Handsontable from './handsontable.js';
import { rangesFit } from '../lib/selectionValues.js';
import { gridSettings } from './gridSettings.js';

// Each grid column takes the width of its own setting, found by origin: the list may have
// changed since the grid was built, and the user may have dragged columns.
function applyWidths(hot, built, list) {
  const resize = hot.getPlugin('manualColumnResize');
  const byOrigin = new Map(list.map((e) => [e.origin, e]));
  for (let col = 0; col < hot.countCols(); col += 1) {
    const entry = byOrigin.get(built[hot.toPhysicalColumn(col)]?.origin);
    if (entry) resize.setManualSize(col, entry.width);
  }
}

function holderOf(container) {
  return container?.querySelector('.ht_master .wtHolder') ?? null;
}

// handlers: { onSort(origin, order), onFilter(origin), onColumnMove(movedOrigins,
// targetOrigin), onColumnResize(origin, width), onSelectionEnd(hot) }; isHighlighted(row, col)
// with the grid's physical row and column.
export function useSheetGrid({ containerRef, hotRef, columnsRef, editing, isHighlighted, handlers }) {
  const handlersRef = useRef(handlers);
  handlersRef.current = handlers;
  const highlightRef = useRef(isHighlighted);
  highlightRef.current = isHighlighted;
  // The entries of the grid's columns as it was built: its headers and widths describe these.
  const builtRef = useRef([]);
  const { sessionRef, edit, onMenu, startSession, attachGrid } = editing;

  const view = useMemo(
    () => ({
      entry: (origin) => columnsRef.current.find((e) => e.origin === origin),
      ordinalAt: (row) => sessionRef.current?.ordinalAt(row),
      isHighlighted: (row, col) => highlightRef.current(row, col),
      onSort: (origin, order) => handlersRef.current.onSort(origin, order),
      onFilter: (origin) => handlersRef.current.onFilter(origin),
      onColumnMove: (moved, target) => handlersRef.current.onColumnMove(moved, target),
      onColumnResize: (origin, width) => handlersRef.current.onColumnResize(origin, width),
      onSelectionEnd: () => handlersRef.current.onSelectionEnd(hotRef.current),
      onMenu: (key, selection) => onMenu(key, selection),
      edit,
    }),
    [columnsRef, sessionRef, hotRef, edit, onMenu],
  );

  const destroy = useCallback(() => {
    if (hotRef.current) {
      hotRef.current.destroy();
      hotRef.current = null;
    }
  }, [hotRef]);

  // The empty grid shown before the first page arrives; it takes no edits, since there is no
  // column a statement could write yet.
  const buildEmpty = useCallback(() => {
    destroy();
    sessionRef.current = null;
    builtRef.current = [];
    hotRef.current = new Handsontable(containerRef.current, {
      ...gridSettings([[null]], [], view),
      readOnly: true,
      contextMenu: false,
    });
  }, [containerRef, hotRef, sessionRef, view, destroy]);

  const scrollOffsets = useCallback(() => {
    const holder = holderOf(containerRef.current);
    return holder ? { top: holder.scrollTop, left: holder.scrollLeft } : { top: 0, left: 0 };
  }, [containerRef]);

  // page: the TablePage answer; shown: the entries requested, in the order of `data`.
  const build = useCallback(
    (page, { table, shown, tail, scroll, selection }) => {
      destroy();
      startSession({ table, origins: shown.map((e) => e.origin), page, tail });
      // An empty page shows its one empty row with every shown column (the grid counts its
      // columns from the first row).
      const data = page.data.length > 0 ? page.data : [shown.map(() => null)];
      const current = new Map(columnsRef.current.map((e) => [e.origin, e]));
      const widths = shown.map((e) => (current.get(e.origin) ?? e).width);
      const hot = new Handsontable(containerRef.current, gridSettings(data, shown, view, widths));
      hotRef.current = hot;
      builtRef.current = shown;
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
    applyWidths(hot, builtRef.current, columnsRef.current);
    hot.render();
  }, [hotRef, columnsRef]);

  useEffect(() => destroy, [destroy]);

  return useMemo(
    () => ({ build, buildEmpty, scrollOffsets, refreshColumns, destroy }),
    [build, buildEmpty, scrollOffsets, refreshColumns, destroy],
  );
}
