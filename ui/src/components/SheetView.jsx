// One sheet as a paged grid under its toolbar. Loading and paging, the grid, editing and
// search live in their own hooks; this component wires them to the toolbar, the dialogs, the
// export and the window.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { documentDir, invoke, listen, saveDialog } from '../client/index.js';
import {
  applySortFilter,
  columnSettingsCache,
  moveColumns,
  setColumnWidth,
  shownColumns,
  toggleHeaderSort,
} from '../lib/columnSettings.js';
import { openSqlConsole } from '../lib/consoleWindow.js';
import { lastOffset, nextOffset, prevOffset } from '../lib/paging.js';
import { selectionValues } from '../lib/selectionValues.js';
import AdvancedSettingsDialog from './AdvancedSettingsDialog.jsx';
import ExportDialog from './ExportDialog.jsx';
import ExportToast from './ExportToast.jsx';
import LoadingOverlay from './LoadingOverlay.jsx';
import SearchBar from './SearchBar.jsx';
import SheetToolbar from './SheetToolbar.jsx';
import SortFilterDialog from './SortFilterDialog.jsx';
import { useColumnSettings } from './useColumnSettings.js';
import { useGridEditing } from './useGridEditing.js';
import { useGridKeyboard } from './useGridKeyboard.js';
import { useSearch } from './useSearch.js';
import { useSheetGrid } from './useSheetGrid.js';
import { useSheetLoader } from './useSheetLoader.js';

const GRID_AREA = { width: '100vw', height: 'calc(100vh - (32px + 20px + 48px))', overflow: 'hidden' };

// Events are listened to for as long as the view is mounted; a listener that resolves after
// the view is gone is stopped at once.
function useEvent(name, handler) {
  const handlerRef = useRef(handler);
  handlerRef.current = handler;
  useEffect(() => {
    let stop = null;
    let gone = false;
    listen(name, (event) => handlerRef.current(event)).then(
      (unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      },
      (error) => console.error(`${name} 受信登録エラー:`, error),
    );
    return () => {
      gone = true;
      stop?.();
    };
  }, [name]);
}

// `status` is the tabs view's record; the view only replaces its `selected` field.
export default function SheetView({ file, setFiles, setStatus }) {
  const { columns, columnsRef, setColumns } = useColumnSettings(file.table);
  const gridAreaRef = useRef(null);
  const gridEntryRef = useRef(null);
  const hotRef = useRef(null);
  const selectionRef = useRef([]);
  const [pendingCount, setPendingCount] = useState(0);
  const [rowCount, setRowCount] = useState(0);
  // The stored rows of the page shown: rows inserted or removed since count in the texts.
  const [loadedRows, setLoadedRows] = useState(0);
  const [overlayCount, setOverlayCount] = useState(0);
  const [filterColumn, setFilterColumn] = useState(null);
  const [showFilter, setShowFilter] = useState(false);
  const [showSettings, setShowSettings] = useState(false);
  const [showExport, setShowExport] = useState(false);
  const [showToast, setShowToast] = useState(false);
  const [showSearch, setShowSearch] = useState(false);

  const overlay = useMemo(
    () => ({ show: () => setOverlayCount((n) => n + 1), hide: () => setOverlayCount((n) => Math.max(0, n - 1)) }),
    [],
  );

  const onPendingChange = useCallback((count) => {
    setPendingCount(count);
    setRowCount(hotRef.current ? hotRef.current.countRows() : 0);
  }, []);
  const editing = useGridEditing({ hotRef, onPendingChange });
  const search = useSearch(hotRef);
  const loaderRef = useRef(null);

  const reloadNextFrame = useCallback(() => {
    // A new order or filter shows its rows from the first one.
    requestAnimationFrame(() => loaderRef.current?.loadPage(undefined, 'top'));
  }, []);

  // The grid names its columns by origin; the list functions count shown columns.
  const shownAt = (list, origin) => shownColumns(list).findIndex((e) => e.origin === origin);
  const handlers = {
    onSort: (origin, order) => {
      setColumns((prev) => {
        const at = shownAt(prev, origin);
        return at < 0 ? prev : toggleHeaderSort(prev, at, order);
      });
      reloadNextFrame();
    },
    onFilter: (origin) => {
      const entry = columnsRef.current.find((e) => e.origin === origin);
      if (!entry) return;
      setFilterColumn(entry);
      setShowFilter(true);
    },
    onColumnMove: (movedOrigins, targetOrigin) => {
      setColumns((prev) => {
        const moved = movedOrigins.map((origin) => shownAt(prev, origin)).filter((at) => at >= 0);
        const target = targetOrigin === null ? -1 : shownAt(prev, targetOrigin);
        return moveColumns(prev, moved, target < 0 ? shownColumns(prev).length : target);
      });
      requestAnimationFrame(() => hotRef.current?.render());
    },
    onColumnResize: (origin, width) =>
      setColumns((prev) => {
        const at = shownAt(prev, origin);
        return at < 0 ? prev : setColumnWidth(prev, at, width);
      }),
    onSelectionEnd: (hot) => {
      if (!hot) return;
      const ranges = hot.getSelected() ?? [];
      selectionRef.current = ranges;
      const values = selectionValues(ranges, (r, c) => hot.getDataAtCell(r, c));
      setStatus((prev) => ({ ...prev, selected: values }));
    },
  };

  const grid = useSheetGrid({
    containerRef: gridAreaRef,
    hotRef,
    columnsRef,
    editing,
    isHighlighted: search.isHighlighted,
    handlers,
  });
  const gridApi = useMemo(
    () => ({
      build: (page, options) => {
        const hot = grid.build(page, options);
        setLoadedRows(page.ids.length);
        setRowCount(hot.countRows());
        return hot;
      },
      scrollOffsets: grid.scrollOffsets,
      scrollTo: grid.scrollTo,
    }),
    [grid],
  );
  const loader = useSheetLoader({ file, columnsRef, setColumns, grid: gridApi, overlay, selectionRef });
  loaderRef.current = loader;
  const { offset, pageSize, total, filteredTotal, goTo } = loader;

  useEffect(() => {
    grid.buildEmpty((hot) => setRowCount(hot.countRows()));
  }, [grid]);

  useEffect(() => {
    grid.refreshColumns();
  }, [columns, grid]);

  useEvent('emit-first', () => loaderRef.current?.loadPage());
  useEvent('emit-finish', () => setShowToast(false));

  useEffect(() => {
    const onResize = () => hotRef.current?.render();
    const onKey = (event) => {
      if (event.ctrlKey && event.code === 'KeyF') {
        event.preventDefault();
        setShowSearch((shown) => !shown);
      }
    };
    window.addEventListener('resize', onResize);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('resize', onResize);
      window.removeEventListener('keydown', onKey);
    };
  }, []);

  const apply = useCallback(async () => {
    const session = editing.sessionRef.current;
    if (!session || !session.hasPending()) return;
    overlay.show();
    try {
      await invoke('invoke_update', { table: file.table, list: session.statements() });
    } catch (error) {
      console.error('データ更新エラー:', error);
      overlay.hide();
      return;
    }
    try {
      // The page load starts a new session: the lists are emptied and the undo history with it.
      await loaderRef.current?.loadPage();
    } finally {
      // A page load that failed (or was overtaken) left this session in place.
      if (editing.sessionRef.current === session) editing.settleApplied();
      overlay.hide();
    }
  }, [editing.sessionRef, editing.settleApplied, file.table, overlay]);

  const exportSheet = useCallback(
    async (options) => {
      let path;
      try {
        const folder = await documentDir();
        path = await saveDialog({ defaultPath: folder, filters: [{ name: 'CSVファイル', extensions: ['csv'] }] });
      } catch (error) {
        console.error('保存先選択エラー:', error);
        return;
      }
      if (!path) return;
      // On the page before the command leaves: a small export can finish, and its
      // "emit-finish" arrive, before a batched render would have shown the toast at all.
      flushSync(() => setShowToast(true));
      try {
        await invoke('invoke_export', {
          filename: path,
          table: file.table,
          columns: shownColumns(columnsRef.current).map((e) => e.origin),
          limit: pageSize,
          offset,
          encoding: options.encoding,
          lineEnding: options.lineEnding,
          quoteAll: options.quoteAll,
          bom: options.bom,
          all: options.all,
        });
      } catch (error) {
        console.error('エクスポートエラー:', error);
        setShowToast(false);
      }
    },
    [file.table, columnsRef, pageSize, offset],
  );

  const applyFilter = useCallback(
    (order, sortType, conditions) => {
      if (!filterColumn) return;
      setColumns((prev) => applySortFilter(prev, filterColumn.origin, order, sortType, conditions));
      reloadNextFrame();
    },
    [filterColumn, setColumns, reloadNextFrame],
  );

  const applySettings = useCallback(
    ({ table, columns: list }) => {
      const old = file.table;
      setColumns(list);
      if (table === old) {
        reloadNextFrame();
        return;
      }
      invoke('invoke_table_name_change', { old, new: table }).then(
        () => {
          columnSettingsCache.rename(old, table);
          setFiles((prev) => prev.map((f) => (f.table === old ? { ...f, table } : f)));
        },
        (error) => console.error('テーブル名変更エラー:', error),
      );
    },
    [file.table, setColumns, setFiles, reloadNextFrame],
  );

  const keyboard = useGridKeyboard({ hotRef, entryRef: gridEntryRef, gridAreaRef });

  const getGrid = useCallback(() => hotRef.current, []);

  const closeSearch = useCallback(() => {
    setShowSearch(false);
    search.clear();
  }, [search]);

  return (
    <div className="sheet-view">
      <SheetToolbar
        offset={offset}
        pageSize={pageSize}
        total={total}
        filteredTotal={filteredTotal}
        rowCount={rowCount}
        loadedRows={loadedRows}
        hasPending={pendingCount > 0}
        onFirst={() => goTo(0)}
        onPrev={() => goTo(prevOffset(offset, pageSize))}
        onNext={() => goTo(nextOffset(offset, pageSize, filteredTotal))}
        onLast={() => goTo(lastOffset(offset, pageSize, filteredTotal), pageSize, 'end')}
        onPageSize={(size) => goTo(0, size)}
        onReload={() => loader.loadPage()}
        onApply={apply}
        onAdvanced={() => setShowSettings(true)}
        onConsole={() => openSqlConsole()}
        onExport={() => setShowExport(true)}
      />
      <div
        ref={gridEntryRef}
        className="grid-entry"
        tabIndex={0}
        aria-label="シートのセル"
        onFocus={keyboard.onEntryFocus}
      />
      <div ref={gridAreaRef} className="sheet-grid" style={GRID_AREA} />
      <SortFilterDialog
        isShow={showFilter}
        column={filterColumn}
        onApply={applyFilter}
        onClose={() => setShowFilter(false)}
      />
      <AdvancedSettingsDialog
        getGrid={getGrid}
        isShow={showSettings}
        file={file}
        columns={columns}
        onClose={() => setShowSettings(false)}
        onApply={applySettings}
      />
      <ExportDialog isShow={showExport} onClose={() => setShowExport(false)} onExport={exportSheet} />
      <SearchBar
        isShow={showSearch}
        onClose={closeSearch}
        onSearch={search.search}
        onNext={search.next}
        onPrev={search.prev}
        matchCount={search.matchCount}
        currentMatch={search.currentMatch}
      />
      <ExportToast show={showToast} onClose={() => setShowToast(false)} />
      {overlayCount > 0 && <LoadingOverlay />}
    </div>
  );
}
