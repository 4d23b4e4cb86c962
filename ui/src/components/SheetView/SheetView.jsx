// One sheet as a paged grid under its toolbar. Loading and paging, the grid, editing, the open
// cell editor, search, the apply and its guard, the reload after another import's first rows,
// the export, the table settings, the keys and the focus after the dialogs live in their own
// hooks beside this file; this component wires them to the toolbar, the dialogs and the window.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { invoke } from '../../client/index.js';
import { applySortFilter } from '../../lib/columnSettings.js';
import { stopConsoleQuery } from '../../lib/consoleState.js';
import { openSqlConsole } from '../../lib/consoleWindow.js';
import { coreText, failureLead } from '../../lib/failureText.js';
import { lastOffset, nextOffset, prevOffset } from '../../lib/paging.js';
import AdvancedSettingsDialog from '../AdvancedSettingsDialog.jsx';
import ConsoleWaitNote from '../ConsoleWaitNote.jsx';
import ExportDialog from '../ExportDialog.jsx';
import LoadingOverlay from '../LoadingOverlay.jsx';
import SearchBar from '../SearchBar.jsx';
import SortFilterDialog from '../SortFilterDialog.jsx';
import ExportToast from './ExportToast.jsx';
import PendingChangesDialog from './PendingChangesDialog.jsx';
import SheetToolbar from './SheetToolbar.jsx';
import { headerHandlers } from './headerHandlers.js';
import { useApplyGuard } from './useApplyGuard.js';
import { useColumnSettings } from './useColumnSettings.js';
import { useFocusAfterDialogs } from './useFocusAfterDialogs.js';
import { useGridEditing } from './useGridEditing.js';
import { useGridKeyboard } from './useGridKeyboard.js';
import { useImportReload } from './useImportReload.js';
import { useLoadingLock } from './useLoadingLock.js';
import { useOpenEditor } from './useOpenEditor.js';
import { usePendingQuestion } from './usePendingQuestion.js';
import { useSearch } from './useSearch.js';
import { useSheetExport } from './useSheetExport.js';
import { useSheetGrid } from './useSheetGrid.js';
import { useSheetLoader } from './useSheetLoader.js';
import { useSheetShortcuts } from './useSheetShortcuts.js';
import { useTableSettings } from './useTableSettings.js';

const GRID_AREA = { width: '100vw', height: 'calc(100vh - (32px + 20px + 48px))', overflow: 'hidden' };

// Over the grid area, below the toolbar, clear of the grid's headers.
const FAILURE_NOTE = {
  position: 'absolute',
  top: 90,
  left: '50%',
  transform: 'translateX(-50%)',
  zIndex: 150,
  maxWidth: '80vw',
};

const LOADING_NOTE = {
  position: 'absolute',
  top: 52,
  right: 8,
  zIndex: 150,
  pointerEvents: 'none',
};

// `status` is the tabs view's record; the view only replaces its `selected` field.
// The tabs view keeps a view mounted, hidden (`isActive` false), while it holds edits not yet
// applied, so that they outlive a switch to another sheet with their undo and redo history.
// The sheet is told to the owner by its `key`, which a rename keeps: onPending(key, count)
// follows the count of pending batches, onEditing(key, open) an open cell editor;
// registerView(table, api) hands the tabs view what it needs to ask before closing or saving
// the sheet (api.guard, api.beforeWrite, api.setClosing while it removes the sheet) or null
// when the view goes; onApplied(key) tells of
// an apply that reached the table, onExported(key, path, { whole, notice }) of an export that
// was started; onError(error) shows a failure to the user. `consoleRunning`: a console statement
// runs, so a command of this view may be waiting for it.
export default function SheetView({
  file,
  setFiles,
  setStatus,
  isActive = true,
  onPending = () => {},
  onEditing = () => {},
  consoleRunning = false,
  registerView = () => {},
  onApplied = () => {},
  onExported = () => {},
  onError = () => {},
}) {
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
  const [showSearch, setShowSearch] = useState(false);
  // The core's reason when the last page load failed, else null.
  const [loadFailure, setLoadFailure] = useState(null);

  const overlay = useMemo(
    () => ({ show: () => setOverlayCount((n) => n + 1), hide: () => setOverlayCount((n) => Math.max(0, n - 1)) }),
    [],
  );

  const onPendingRef = useRef(onPending);
  onPendingRef.current = onPending;
  const sheetRef = useRef(file);
  sheetRef.current = file;
  const lockWhileLoading = useLoadingLock({ hotRef, sheet: file, sheetRef });
  const keyOf = useCallback(() => sheetRef.current.key ?? sheetRef.current.table, []);
  const onEditingRef = useRef(onEditing);
  onEditingRef.current = onEditing;
  const onPendingChange = useCallback(
    (count) => {
      setPendingCount(count);
      onPendingRef.current(keyOf(), count);
      setRowCount(hotRef.current ? hotRef.current.countRows() : 0);
    },
    [keyOf],
  );
  const onErrorRef = useRef(onError);
  onErrorRef.current = onError;
  const onPasteCut = useCallback((count) => {
    onErrorRef.current({
      name: sheetRef.current.name,
      action: 'paste',
      message: `右端の列より右にある ${count} 個の値は貼り付けていません。`,
    });
  }, []);
  const openEditor = useOpenEditor(hotRef, (open) => onEditingRef.current(keyOf(), open));
  const editing = useGridEditing({ hotRef, onPendingChange, onPasteCut, onEditorOpened: openEditor.watch });
  const search = useSearch(hotRef);
  const loaderRef = useRef(null);
  const { ask, question } = usePendingQuestion();
  const { apply, guard, hasPending, beforeWrite } = useApplyGuard({
    editing,
    hotRef,
    sheetRef,
    loaderRef,
    overlay,
    question,
    onApplied,
    onError,
  });

  const reloadNextFrame = useCallback(() => {
    // A new order or filter shows its rows from the first one.
    requestAnimationFrame(() => loaderRef.current?.loadPage(undefined, 'top'));
  }, []);

  // Set while the tabs view removes the sheet: a page load sent meanwhile fails for a table
  // that is going away, which is no failure to show.
  const closingRef = useRef(false);
  const setClosing = useCallback((closing) => {
    closingRef.current = closing;
  }, []);

  useEffect(() => {
    registerView(file.table, { guard, hasPending, beforeWrite, setClosing });
    return () => registerView(file.table, null);
  }, [file.table, guard, hasPending, beforeWrite, setClosing, registerView]);

  const openFilter = useCallback((entry) => {
    setFilterColumn(entry);
    setShowFilter(true);
  }, []);
  const handlers = headerHandlers({
    hotRef,
    columnsRef,
    setColumns,
    guard,
    reloadNextFrame,
    openFilter,
    selectionRef,
    setStatus,
  });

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
        setLoadFailure(null);
        setLoadedRows(page.ids.length);
        lockWhileLoading(hot);
        setRowCount(hot.countRows());
        return hot;
      },
      scrollOffsets: grid.scrollOffsets,
      scrollTo: grid.scrollTo,
    }),
    [grid, lockWhileLoading],
  );
  // A page that cannot be loaded is said so, and the rows of the last page are not shown as if
  // they were still the sheet's (unless they hold edits not applied, which stay the user's).
  const onLoadFailed = useCallback(
    (error) => {
      if (closingRef.current) return;
      const reason = coreText(error);
      setLoadFailure(reason);
      onErrorRef.current({ name: sheetRef.current.name, action: 'load', message: reason });
      if (hasPending()) return;
      grid.buildEmpty((hot) => setRowCount(hot.countRows()));
      setLoadedRows(0);
    },
    [grid, hasPending],
  );
  const loader = useSheetLoader({
    file,
    columnsRef,
    setColumns,
    grid: gridApi,
    overlay,
    selectionRef,
    hasPending,
    onFailed: onLoadFailed,
    whenEditorClosed: openEditor.whenClosed,
  });
  loaderRef.current = loader;
  const { offset, pageSize, total, filteredTotal, goTo } = loader;

  useEffect(() => {
    grid.buildEmpty((hot) => setRowCount(hot.countRows()));
  }, [grid]);

  useEffect(() => {
    grid.refreshColumns();
  }, [columns, grid]);

  useImportReload({ loaderRef, hasPending, whenEditorClosed: openEditor.whenClosed });
  const { exportSheet, showToast, hideToast } = useSheetExport({
    sheet: file,
    columnsRef,
    pageSize,
    offset,
    sessionRef: editing.sessionRef,
    beforeWrite,
    onExported,
    onError,
  });

  useFocusAfterDialogs(showFilter || showSettings || showExport || !!ask, hotRef);
  useSheetShortcuts({ hotRef, isActive, showSearch, setShowSearch, search });

  const applyFilter = useCallback(
    (order, sortType, conditions) => {
      if (!filterColumn) return;
      guard(() => {
        setColumns((prev) => applySortFilter(prev, filterColumn.origin, order, sortType, conditions));
        reloadNextFrame();
      });
    },
    [filterColumn, setColumns, reloadNextFrame, guard],
  );

  const applySettings = useTableSettings({
    sheet: file,
    sheetRef,
    setColumns,
    setFiles,
    reloadNextFrame,
    guard,
    onError,
  });

  const activeRef = useRef(isActive);
  activeRef.current = isActive;
  const keyboard = useGridKeyboard({ hotRef, entryRef: gridEntryRef, gridAreaRef, isActiveRef: activeRef });

  const getGrid = useCallback(() => hotRef.current, []);

  // A step that leaves offset and page size as they are loads nothing and asks nothing
  // (the grid is only scrolled to the page's first or last row).
  const guardedGoTo = (nextOffset, nextSize = pageSize, place = 'top') => {
    if (nextOffset === offset && nextSize === pageSize) {
      goTo(nextOffset, nextSize, place);
      return;
    }
    guard(() => goTo(nextOffset, nextSize, place));
  };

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
        failed={loadFailure !== null}
        hasPending={pendingCount > 0}
        onFirst={() => guardedGoTo(0)}
        onPrev={() => guardedGoTo(prevOffset(offset, pageSize))}
        onNext={() => guardedGoTo(nextOffset(offset, pageSize, filteredTotal))}
        onLast={() => guardedGoTo(lastOffset(offset, pageSize, filteredTotal), pageSize, 'end')}
        onPageSize={(size) => guardedGoTo(0, size)}
        onReload={() => guard(() => loader.loadPage())}
        onApply={() => apply()}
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
      {loadFailure !== null && (
        <div
          className="alert alert-danger page-load-failure"
          role="alert"
          style={FAILURE_NOTE}
          data-testid="page-load-failure"
        >
          <div className="fw-bold">{failureLead('load')}</div>
          <div className="text-break">{loadFailure}</div>
        </div>
      )}
      {file.status === 'loading' && (
        <div
          style={LOADING_NOTE}
          className="badge bg-warning text-dark loading-edit-note"
          data-testid="loading-edit-note"
        >
          読み込み中のため編集できません
        </div>
      )}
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
        isShow={showSearch && isActive}
        onClose={closeSearch}
        onSearch={search.search}
        onNext={search.next}
        onPrev={search.prev}
        matchCount={search.matchCount}
        currentMatch={search.currentMatch}
      />
      <ExportToast isShow={showToast && isActive} onClose={hideToast} />
      <PendingChangesDialog ask={ask} />
      {overlayCount > 0 && isActive && (
        <LoadingOverlay>
          {consoleRunning && (
            <ConsoleWaitNote onStop={() => stopConsoleQuery({ invoke, log: (...args) => console.error(...args) })} />
          )}
        </LoadingOverlay>
      )}
    </div>
  );
}
