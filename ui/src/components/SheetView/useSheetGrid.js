// The one grid instance of the sheet view: built for a page, given the next page in place while
// its columns stay the same, destroyed on unmount.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { gridLibrary, loadGridLibrary } from '../../grid/gridLibrary.js';
import { rangesFit } from '../../lib/selectionValues.js';
import { gridSettings } from './gridSettings.js';
import { gridTakesKey } from '../../lib/gridKeys.js';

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

// The grid can take the next page in place when it was built for the same columns, under the
// same names, and still shows them in that order. Building a grid costs far more than the page
// behind it (its plugins, its DOM and its listeners are made anew), so paging, reloads and sort
// or filter changes keep the grid; a column shown, hidden, moved or renamed builds a new one.
function sameColumns(hot, built, shown) {
  if (!hot || !built || built.hot !== hot) return false;
  if (built.shown.length !== shown.length || hot.countCols() !== shown.length) return false;
  for (let k = 0; k < shown.length; k += 1) {
    if (built.shown[k].origin !== shown[k].origin || built.shown[k].name !== shown[k].name) return false;
    if (hot.toPhysicalColumn(k) !== k) return false;
  }
  return true;
}

// Leaves the grid as a new one would be before it takes the page: no open editor or menu, no
// selection (a selection past the new rows would otherwise be moved, and reported, by the grid),
// no row heights set by hand, the page's widths, and edits allowed.
function resetForPage(hot, widths) {
  // A grid left read-only after an apply takes edits again with the page that tells its ids.
  if (hot.getSettings().readOnly) hot.updateSettings({ readOnly: false });
  if (hot.getActiveEditor()?.isOpened()) hot.destroyEditor(true);
  const menu = hot.getPlugin('contextMenu');
  if (menu?.isEnabled()) menu.close();
  hot.deselectCell();
  hot.getPlugin('manualRowResize').manualRowHeights = [];
  const resize = hot.getPlugin('manualColumnResize');
  widths.forEach((width, col) => resize.setManualSize(col, width));
}

// handlers: { onSort(origin, order), onFilter(origin), onColumnMove(movedOrigins,
// targetOrigin), onColumnResize(origin, width), onSelectionEnd(hot) }; isHighlighted(row, col)
// with the grid's physical row and column.
export function useSheetGrid({ containerRef, hotRef, columnsRef, editing, isHighlighted, handlers }) {
  const handlersRef = useRef(handlers);
  handlersRef.current = handlers;
  const highlightRef = useRef(isHighlighted);
  highlightRef.current = isHighlighted;
  // The grid the columns were built for, and the entries of its columns as it was built: its
  // headers and widths describe these (none for the empty grid).
  const builtRef = useRef(null);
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
      takesKey: (event) => gridTakesKey(event, containerRef.current),
      edit,
    }),
    [columnsRef, sessionRef, hotRef, containerRef, edit, onMenu],
  );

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
  const buildEmpty = useCallback(
    (onBuilt) => {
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
      builtRef.current = { hot: hotRef.current, shown: [] };
      onBuilt?.(hotRef.current);
    },
    [containerRef, hotRef, sessionRef, view, destroy],
  );

  const scrollOffsets = useCallback(() => {
    const holder = holderOf(containerRef.current);
    return holder ? { top: holder.scrollTop, left: holder.scrollLeft } : { top: 0, left: 0 };
  }, [containerRef]);

  // "top" or "end": the rows' scroll offset moves to the first or the last row.
  const scrollTo = useCallback(
    (place) => {
      const holder = holderOf(containerRef.current);
      if (holder) holder.scrollTop = place === 'end' ? holder.scrollHeight : 0;
    },
    [containerRef],
  );

  // page: the TablePage answer; shown: the entries requested, in the order of `data`. Called
  // once the grid library has loaded (loadGridLibrary).
  const build = useCallback(
    (page, { table, shown, tail, bounds, scroll, selection }) => {
      const origins = shown.map((e) => e.origin);
      const reuse = sameColumns(hotRef.current, builtRef.current, shown);
      if (!reuse) destroy();
      startSession({ table, origins, page, tail, bounds });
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
        hot = new Handsontable(containerRef.current, gridSettings(data, shown, view, widths));
        hotRef.current = hot;
      }
      builtRef.current = { hot, shown };
      attachGrid(hot);
      if (selection && rangesFit(selection, hot.countRows(), hot.countCols())) hot.selectCells(selection, false);
      const holder = holderOf(containerRef.current);
      if (holder && scroll) {
        // Infinity: the page's last row.
        holder.scrollTop = Number.isFinite(scroll.top) ? scroll.top : holder.scrollHeight;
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
    applyWidths(hot, builtRef.current?.shown ?? [], columnsRef.current);
    hot.render();
  }, [hotRef, columnsRef]);

  useEffect(() => destroy, [destroy]);

  return useMemo(
    () => ({ build, buildEmpty, scrollOffsets, scrollTo, refreshColumns, destroy }),
    [build, buildEmpty, scrollOffsets, scrollTo, refreshColumns, destroy],
  );
}
