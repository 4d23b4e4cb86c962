// Description loads (with their polling while the sheet is still being imported) and page
// loads of the sheet view. Answers that arrive after the view is gone are dropped, and of two
// page loads in flight only the later one is shown.
import { useCallback, useEffect, useRef, useState } from 'react';
import { invoke } from '../../client/index.js';
import { columnSettingsCache, mergeDescription, shownColumns } from '../../lib/columnSettings.js';
import { neighbourRequest, splitNeighbours } from '../../lib/pageNeighbours.js';
import { DEFAULT_PAGE_SIZE } from '../../lib/paging.js';
import { buildFilters, buildOrder } from '../../lib/queryArgs.js';
import { loadGridLibrary } from '../../grid/gridLibrary.js';

const POLL_MS = 1000; // while an import runs, the description follows its growth
const FIRST_PAGE_DELAY_MS = 100;
// A page load that is answered and drawn within this time shows no overlay: the overlay's
// full-window blur costs more to draw than a quick page load takes, and flashing it at every
// page step made paging slower than the query behind it.
const OVERLAY_DELAY_MS = 200;

// hasPending(): edits not applied yet; the loads that come by themselves (a replaced entry) do
// not drop them, while those the user asks for are asked about by the view first.
// onFailed(error): a page load, or the description of a sheet that has finished loading, was
// rejected (its table dropped or renamed through the console, for instance).
// whenEditorClosed(fn): runs fn once no cell editor is open, so that a load that comes by
// itself waits for the text being typed instead of closing its editor.
export function useSheetLoader({
  file,
  columnsRef,
  setColumns,
  grid,
  overlay,
  selectionRef,
  hasPending = () => false,
  onFailed = () => {},
  whenEditorClosed = (fn) => fn(),
}) {
  const onFailedRef = useRef(onFailed);
  onFailedRef.current = onFailed;
  const [offset, setOffset] = useState(0);
  const [pageSize, setPageSize] = useState(DEFAULT_PAGE_SIZE);
  const [total, setTotal] = useState(0);
  // The rows that the filters let through: the pager steps through these, while the total
  // text counts the whole sheet.
  const [filteredTotal, setFilteredTotal] = useState(0);
  const pagingRef = useRef({ offset: 0, pageSize: DEFAULT_PAGE_SIZE });
  const sheetRef = useRef(file);
  sheetRef.current = file;
  const mountedRef = useRef(true);
  const pollRef = useRef(null);
  const timersRef = useRef(new Set());
  const requestRef = useRef(0);

  const later = useCallback((fn, ms) => {
    const id = setTimeout(() => {
      timersRef.current.delete(id);
      fn();
    }, ms);
    timersRef.current.add(id);
    return id;
  }, []);

  // An empty page of a sheet that has rows (filters): rows the grid adds there are stored
  // after the sheet's last live row, so its stored ordinal is asked for.
  const lastStoredOrdinal = useCallback(async (table, list, rows) => {
    try {
      const last = await invoke('invoke_select', {
        table,
        columns: [list[0].origin],
        offset: rows - 1,
        limit: 1,
        order: {},
        filters: [],
      });
      return last?.storedOrdinals?.[0] ?? last?.ordinals?.[0] ?? rows;
    } catch {
      return rows;
    }
  }, []);

  // `place`: where the new grid shows the page. "keep" (a reload, an apply) keeps the old
  // scroll offsets; "top" (another page, a sort or a filter) shows the page from its first row,
  // and "end" (the last page) at its last row. The column offset stays in every case.
  const loadPage = useCallback(
    async (at = pagingRef.current, place = 'keep') => {
      const list = columnsRef.current;
      if (list.length === 0) return;
      const request = ++requestRef.current;
      const table = sheetRef.current.table;
      const shown = shownColumns(list);
      let overlayShown = false;
      const overlayTimer = later(() => {
        overlayShown = true;
        overlay.show();
      }, OVERLAY_DELAY_MS);
      const kept = grid.scrollOffsets();
      const scroll = place === 'keep' ? kept : { left: kept.left, top: place === 'end' ? Infinity : 0 };
      try {
        const order = buildOrder(list);
        // A sorted page has no neighbours in the sheet order.
        const sheetOrder = Object.keys(order).length === 0;
        const asked = sheetOrder ? neighbourRequest(at.offset, at.pageSize) : { offset: at.offset, limit: at.pageSize };
        const answer = await invoke('invoke_select', {
          table,
          columns: shown.map((e) => e.origin),
          offset: asked.offset,
          limit: asked.limit,
          order,
          filters: buildFilters(list),
        });
        const { page, bounds } = sheetOrder
          ? splitNeighbours(answer, at.offset, at.pageSize)
          : { page: answer, bounds: { before: null, after: null } };
        await loadGridLibrary();
        if (!mountedRef.current || request !== requestRef.current) return;
        const tail = page.ids.length === 0 && page.total > 0 ? await lastStoredOrdinal(table, list, page.total) : 0;
        if (!mountedRef.current || request !== requestRef.current) return;
        grid.build(page, { table, shown, tail, bounds, scroll, selection: selectionRef.current });
        setTotal(page.total);
        setFilteredTotal(page.filteredTotal ?? page.total);
      } catch (error) {
        console.error('データ取得エラー:', error);
        if (mountedRef.current && request === requestRef.current) onFailedRef.current(error);
      } finally {
        clearTimeout(overlayTimer);
        timersRef.current.delete(overlayTimer);
        if (mountedRef.current && overlayShown) overlay.hide();
      }
    },
    [columnsRef, grid, overlay, selectionRef, lastStoredOrdinal, later],
  );

  // While the sheet is loading, the description is asked for again and again, whatever the
  // answer was: the first question may come before the import has created its table (a
  // rejection) or any column (an empty list). The first page waits for a description with
  // columns, so it is handed on to the next poll until one has come.
  const describe = useCallback(
    async (followUp) => {
      const poll = (next) => {
        if (!mountedRef.current || sheetRef.current.status !== 'loading') return;
        if (pollRef.current !== null) clearTimeout(pollRef.current);
        pollRef.current = later(() => {
          pollRef.current = null;
          describe(next);
        }, POLL_MS);
      };
      let info;
      try {
        info = await invoke('invoke_info', { table: sheetRef.current.table });
      } catch (error) {
        console.error('テーブル情報取得エラー:', error);
        // While the import runs its table may not exist yet; afterwards it should.
        if (mountedRef.current && sheetRef.current.status !== 'loading') onFailedRef.current(error);
        poll(followUp);
        return;
      }
      if (!mountedRef.current) return;
      const keepNames = columnSettingsCache.takeRenamed(sheetRef.current.table);
      setColumns((prev) => mergeDescription(prev, info.columns ?? [], { keepNames }));
      setTotal(info.total);
      // Without filters every row counts; with them, only a page answer knows how many pass.
      if (buildFilters(columnsRef.current).length === 0) setFilteredTotal(info.total);
      const described = (info.columns ?? []).length > 0;
      poll(described ? null : followUp);
      if (described) followUp?.();
    },
    [setColumns, columnsRef, later],
  );

  // Every change of offset or page size reloads; leaving both as they are does nothing.
  const goTo = useCallback(
    (nextOffset, nextSize = pagingRef.current.pageSize, place = 'top') => {
      const { offset: o, pageSize: s } = pagingRef.current;
      if (nextOffset === o && nextSize === s) {
        // Already there: the first (or last) row is brought into view without a reload.
        grid.scrollTo?.(place);
        return;
      }
      pagingRef.current = { offset: nextOffset, pageSize: nextSize };
      setOffset(nextOffset);
      setPageSize(nextSize);
      loadPage(pagingRef.current, place);
    },
    [loadPage, grid],
  );

  const loadPageRef = useRef(loadPage);
  loadPageRef.current = loadPage;

  // On mount and whenever the sheet's entry is replaced (the import finished, for instance).
  const hasPendingRef = useRef(hasPending);
  hasPendingRef.current = hasPending;
  const whenEditorClosedRef = useRef(whenEditorClosed);
  whenEditorClosedRef.current = whenEditorClosed;
  useEffect(() => {
    describe(() =>
      later(
        () =>
          whenEditorClosedRef.current(() => {
            if (mountedRef.current && !hasPendingRef.current()) loadPageRef.current();
          }),
        FIRST_PAGE_DELAY_MS,
      ),
    );
  }, [file, describe, later]);

  useEffect(() => {
    mountedRef.current = true;
    const timers = timersRef.current;
    return () => {
      mountedRef.current = false;
      for (const id of timers) clearTimeout(id);
      timers.clear();
    };
  }, []);

  return { offset, pageSize, total, filteredTotal, loadPage, loadPageRef, goTo };
}
