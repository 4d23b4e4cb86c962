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
import { stopConsoleQuery } from '../lib/consoleState.js';
import { writtenNotice } from '../lib/writeQuestion.js';
import { tableNameProblem } from '../lib/names.js';
import { lastOffset, nextOffset, prevOffset } from '../lib/paging.js';
import { selectionValues } from '../lib/selectionValues.js';
import AdvancedSettingsDialog from './AdvancedSettingsDialog.jsx';
import ExportDialog from './ExportDialog.jsx';
import ExportToast from './ExportToast.jsx';
import LoadingOverlay from './LoadingOverlay.jsx';
import PendingChangesDialog from './PendingChangesDialog.jsx';
import SearchBar from './SearchBar.jsx';
import SheetToolbar from './SheetToolbar.jsx';
import SortFilterDialog from './SortFilterDialog.jsx';
import { useColumnSettings } from './useColumnSettings.js';
import { useGridEditing } from './useGridEditing.js';
import { useGridKeyboard } from './useGridKeyboard.js';
import { useSearch } from './useSearch.js';
import { useSheetGrid } from './useSheetGrid.js';
import { useSheetLoader } from './useSheetLoader.js';
import { usePendingQuestion } from './usePendingQuestion.js';
import { useOpenEditor } from './useOpenEditor.js';
import ConsoleWaitNote from './ConsoleWaitNote.jsx';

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
// the sheet (api.guard, api.beforeWrite) or null when the view goes; onApplied(key) tells of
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
  const [showToast, setShowToast] = useState(false);
  const [showSearch, setShowSearch] = useState(false);

  const overlay = useMemo(
    () => ({ show: () => setOverlayCount((n) => n + 1), hide: () => setOverlayCount((n) => Math.max(0, n - 1)) }),
    [],
  );

  const onPendingRef = useRef(onPending);
  onPendingRef.current = onPending;
  const fileRef = useRef(file);
  fileRef.current = file;
  // Whether the grid is read-only because its sheet was still loading when the page came; the
  // lock goes with the loading, not with the next page, so that an edit made at once is taken.
  const loadingLockRef = useRef(false);
  useEffect(() => {
    const hot = hotRef.current;
    if (file.status === 'loading' || !loadingLockRef.current || !hot || hot.isDestroyed) return;
    loadingLockRef.current = false;
    hot.updateSettings({ readOnly: false });
  }, [file.status]);
  const keyOf = useCallback(() => fileRef.current.key ?? fileRef.current.table, []);
  const onEditingRef = useRef(onEditing);
  onEditingRef.current = onEditing;
  const onPendingChange = useCallback((count) => {
    setPendingCount(count);
    onPendingRef.current(fileRef.current.key ?? fileRef.current.table, count);
    setRowCount(hotRef.current ? hotRef.current.countRows() : 0);
  }, []);
  const openEditor = useOpenEditor(hotRef, (open) => onEditingRef.current(fileRef.current.key ?? fileRef.current.table, open));
  const editing = useGridEditing({ hotRef, onPendingChange, onEditorOpened: openEditor.watch });
  const search = useSearch(hotRef);
  const loaderRef = useRef(null);
  const { ask, question } = usePendingQuestion();
  const applyingRef = useRef(null);
  const hasPending = useCallback(() => !!editing.sessionRef.current?.hasPending(), [editing.sessionRef]);

  const reloadNextFrame = useCallback(() => {
    // A new order or filter shows its rows from the first one.
    requestAnimationFrame(() => loaderRef.current?.loadPage(undefined, 'top'));
  }, []);

  // Sends the pending list once; a second request while one is on its way (a click and Enter
  // on the still focused button, the menu) gets the same answer and sends nothing. Resolves
  // true when the statements reached the table. `reload` false leaves the page to the action
  // that follows.
  const apply = useCallback(
    ({ reload = true } = {}) => {
      if (applyingRef.current) return applyingRef.current;
      const session = editing.sessionRef.current;
      if (!session || !session.hasPending()) return Promise.resolve(true);
      const table = fileRef.current.table;
      const run = (async () => {
        overlay.show();
        try {
          await invoke('invoke_update', { table, list: session.statements() });
        } catch (error) {
          console.error('データ更新エラー:', error);
          onError({
            name: fileRef.current.name,
            action: 'apply',
            message: `変更はそのまま残っています。${String(error?.message ?? error)}`,
          });
          overlay.hide();
          return false;
        }
        onApplied(keyOf());
        try {
          // The page load starts a new session: the lists are emptied and the undo history with it.
          if (reload) await loaderRef.current?.loadPage();
        } finally {
          // A page load that failed (or was overtaken, or not made) left this session in place.
          if (editing.sessionRef.current === session) editing.settleApplied();
          overlay.hide();
        }
        return true;
      })();
      applyingRef.current = run;
      run.finally(() => {
        applyingRef.current = null;
      });
      return run;
    },
    [editing.sessionRef, editing.settleApplied, overlay, onApplied, onError, keyOf],
  );

  // Runs `action`, which would drop the pending edits (a page load, closing the sheet), only
  // once the user has chosen: apply them first, drop them, or keep everything as it is.
  // Resolves true when the action ran.
  const guard = useCallback(
    async (action) => {
      if (applyingRef.current) await applyingRef.current;
      const session = editing.sessionRef.current;
      if (!session || !session.hasPending()) {
        action();
        return true;
      }
      const choice = await question(fileRef.current.name, session.pending.length);
      if (choice === 'cancel') return false;
      if (choice === 'apply' && !(await apply({ reload: false }))) return false;
      action();
      return true;
    },
    [editing.sessionRef, question, apply],
  );

  // Before the sheet is written to a file while edits are pending: apply them first, write what
  // is stored, or write nothing. An open editor is committed first, so its text counts too.
  // Resolves "none" (nothing pending), "apply", "stored" or "cancel".
  const beforeWrite = useCallback(async () => {
    const editor = hotRef.current?.getActiveEditor?.();
    if (editor?.isOpened?.()) editor.finishEditing();
    if (applyingRef.current) await applyingRef.current;
    const session = editing.sessionRef.current;
    if (!session || !session.hasPending()) return 'none';
    const choice = await question(fileRef.current.name, session.pending.length, { writing: true });
    if (choice === 'apply') return (await apply()) ? 'apply' : 'cancel';
    return choice === 'discard' ? 'stored' : 'cancel';
  }, [editing.sessionRef, question, apply]);

  useEffect(() => {
    registerView(file.table, { guard, hasPending, beforeWrite });
    return () => registerView(file.table, null);
  }, [file.table, guard, hasPending, beforeWrite, registerView]);

  // The grid names its columns by origin; the list functions count shown columns.
  const shownAt = (list, origin) => shownColumns(list).findIndex((e) => e.origin === origin);
  const handlers = {
    onSort: (origin, order) =>
      guard(() => {
        setColumns((prev) => {
          const at = shownAt(prev, origin);
          return at < 0 ? prev : toggleHeaderSort(prev, at, order);
        });
        reloadNextFrame();
      }),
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
        // Rows of a sheet still loading are replaced by the reloads that the loading brings, so
        // the grid takes no edits until the sheet is complete (the note says so).
        loadingLockRef.current = fileRef.current.status === 'loading';
        if (loadingLockRef.current) hot.updateSettings({ readOnly: true });
        setRowCount(hot.countRows());
        return hot;
      },
      scrollOffsets: grid.scrollOffsets,
      scrollTo: grid.scrollTo,
    }),
    [grid],
  );
  const loader = useSheetLoader({
    file,
    columnsRef,
    setColumns,
    grid: gridApi,
    overlay,
    selectionRef,
    hasPending,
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

  // Any import's first rows reload the shown page, unless that would drop edits not applied;
  // an open cell editor is waited for, and the reload is made only if its text was not taken
  // into the pending list.
  const reloadWaitingRef = useRef(false);
  useEvent('emit-first', () => {
    if (hasPending() || reloadWaitingRef.current) return;
    reloadWaitingRef.current = true;
    openEditor.whenClosed(() => {
      reloadWaitingRef.current = false;
      if (!hasPending()) loaderRef.current?.loadPage();
    });
  });
  useEvent('emit-finish', () => setShowToast(false));

  // A dialog gives the focus back to the button that opened it once it has faded out. When the
  // grid had the keys before it opened, it gets them back instead.
  const anyDialog = showFilter || showSettings || showExport || !!ask;
  const gridHadKeysRef = useRef(false);
  useEffect(() => {
    const hot = hotRef.current;
    if (anyDialog) {
      gridHadKeysRef.current = gridHadKeysRef.current || (!!hot && !hot.isDestroyed && hot.isListening());
      return undefined;
    }
    if (!gridHadKeysRef.current) return undefined;
    gridHadKeysRef.current = false;
    const onFocus = (event) => {
      if (event.target.closest?.('.sheet-toolbar')) setTimeout(() => event.target.blur(), 0);
    };
    document.addEventListener('focusin', onFocus, true);
    const timer = setTimeout(() => document.removeEventListener('focusin', onFocus, true), 1500);
    return () => {
      clearTimeout(timer);
      document.removeEventListener('focusin', onFocus, true);
    };
  }, [anyDialog]);

  const activeRef = useRef(isActive);
  activeRef.current = isActive;
  const searchShownRef = useRef(false);
  searchShownRef.current = showSearch;
  // A hidden view's grid takes no keys; shown again, it is drawn at the size of the window.
  useEffect(() => {
    const hot = hotRef.current;
    if (!hot || hot.isDestroyed) return undefined;
    if (!isActive) {
      hot.unlisten();
      return undefined;
    }
    const frame = requestAnimationFrame(() => hotRef.current?.render());
    return () => cancelAnimationFrame(frame);
  }, [isActive]);

  useEffect(() => {
    const onResize = () => {
      if (activeRef.current) hotRef.current?.render();
    };
    const onKey = (event) => {
      if (!activeRef.current) return;
      if (event.ctrlKey && event.code === 'KeyF') {
        event.preventDefault();
        setShowSearch((shown) => !shown);
      } else if (event.key === 'Escape' && searchShownRef.current && !document.querySelector('.modal.show')) {
        // The bar closes on Escape also when the focus is no longer in its field.
        event.preventDefault();
        setShowSearch(false);
        search.clear();
      }
    };
    window.addEventListener('resize', onResize);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('resize', onResize);
      window.removeEventListener('keydown', onKey);
    };
  }, [search]);

  const exportSheet = useCallback(
    async (options) => {
      const written = await beforeWrite();
      if (written === 'cancel') return;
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
      // The page alone is the rows as the grid shows them (their sort, filters, offset and
      // size), named by id; rows that exist only in the view are not stored yet.
      const session = editing.sessionRef.current;
      const pageIds = options.all ? undefined : (session?.rows ?? []).filter((r) => !r.isNew).map((r) => r.id);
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
          ...(pageIds ? { ids: pageIds } : {}),
        });
        onExported(keyOf(), path, { whole: options.all, notice: writtenNotice('export', written) });
      } catch (error) {
        console.error('エクスポートエラー:', error);
        onError({ name: file.name, action: 'export', message: String(error?.message ?? error) });
        setShowToast(false);
      }
    },
    [file.table, file.name, columnsRef, pageSize, offset, editing.sessionRef, onExported, onError, beforeWrite, keyOf],
  );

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

  const applySettings = useCallback(
    ({ table, columns: list }) => {
      const old = file.table;
      const refused = tableNameProblem(table);
      if (table !== old && refused) {
        onError({ name: file.name, action: 'rename', message: refused });
        return false;
      }
      guard(() => {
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
          (error) => {
            console.error('テーブル名変更エラー:', error);
            onError({
              name: fileRef.current.name,
              action: 'rename',
              message: `「${table}」: ${String(error?.message ?? error)}`,
            });
          },
        );
      });
    },
    [file.table, file.name, setColumns, setFiles, reloadNextFrame, guard, onError],
  );

  const keyboard = useGridKeyboard({ hotRef, entryRef: gridEntryRef, gridAreaRef });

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
      {file.status === 'loading' && (
        <div style={LOADING_NOTE} className="badge bg-warning text-dark loading-edit-note" data-testid="loading-edit-note">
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
      <ExportToast show={showToast && isActive} onClose={() => setShowToast(false)} />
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
