import { useCallback, useEffect, useReducer, useRef, useState } from 'react';
import { ToastContainer } from 'react-bootstrap';
import {
  closeWindow,
  getVersion,
  invoke,
  onCloseRequested,
  onFileDrop,
  openDialog,
  setTitle,
} from '../../client/index.js';
import { useEvent, useSubscription } from '../../hooks/useEvent.js';
import { createdSheetName, fileNameFromPath } from '../../lib/names.js';
import { initialSheetState, sheetListReducer } from '../../lib/sheetList.js';
import { installKeyPolicy } from '../../lib/keyPolicy.js';
import { installDialogTabTrap } from '../../lib/gridKeys.js';
import { closeQuestion } from '../../lib/closeQuestion.js';
import { listenToConsole } from '../../lib/consoleNews.js';
import { consoleChange, emptyWork, workReducer } from '../../lib/unsavedWork.js';
import CloseQuestionDialog from './CloseQuestionDialog.jsx';
import StartScreen from '../StartScreen.jsx';
import SheetTabs from '../SheetTabs/SheetTabs.jsx';
import LoadingOverlay from '../LoadingOverlay.jsx';
import NewSheetDialog from '../NewSheetDialog.jsx';
import ErrorToasts, { TOAST_CONTAINER_CLASS, TOAST_LAYER } from '../ErrorToasts.jsx';

const DARK_QUERY = '(prefers-color-scheme: dark)';

// The main window's root: the open sheets, the active one, and the start screen or the tabs.
export default function App() {
  const [sheets, dispatch] = useReducer(sheetListReducer, initialSheetState);
  const [theme, setTheme] = useState(undefined);
  const [starting, setStarting] = useState(true);
  const [showNewSheet, setShowNewSheet] = useState(false);
  // Held here, not in the tabs view, because the storage mode outlives the last open sheet.
  const [status, setStatus] = useState({ isInFileBase: false, selected: [] });
  const startedRef = useRef(false);

  const { files, active, errors } = sheets;
  const setFiles = useCallback((update) => dispatch({ type: 'update', update }), []);
  const setActive = useCallback((table) => dispatch({ type: 'activate', table }), []);
  const dismissError = useCallback((id) => dispatch({ type: 'dismissError', id }), []);
  const reportError = useCallback(
    ({ name = '', message, action }) => dispatch({ type: 'failed', name, message: String(message), action }),
    [],
  );

  // The one record of what would be lost, by sheet key (see unsavedWork.js).
  const [work, dispatchWork] = useReducer(workReducer, emptyWork);
  // Exports on their way, oldest first: the next "emit-finish" ends the first one.
  const exportsRef = useRef([]);
  const onPending = useCallback((key, count) => dispatchWork({ type: 'pending', key, count }), []);
  const onEditing = useCallback((key, open) => dispatchWork({ type: 'editing', key, open }), []);
  const onApplied = useCallback((key) => dispatchWork({ type: 'applied', key }), []);
  // `whole`: the export writes every row, so once written the file holds the sheet; `notice`:
  // the text shown when it is written.
  const onExported = useCallback((key, path, { notice = null, whole = true } = {}) => {
    exportsRef.current.push({ key, path, notice });
    dispatchWork({ type: 'exportStarted', key, path, whole, notice });
  }, []);
  const [closeAsk, setCloseAsk] = useState(null);
  // Set when the user chose to close once the running exports are written.
  const [closeAfterExports, setCloseAfterExports] = useState(false);
  const stateRef = useRef({ files, work, status });
  stateRef.current = { files, work, status };

  const openPath = useCallback((path) => {
    invoke('invoke_open', { file: path }).then(
      (table) => dispatch({ type: 'added', table, name: fileNameFromPath(path), status: 'loading', path }),
      (error) => console.error('ファイル読み込みエラー:', error),
    );
  }, []);

  const openWithDialog = useCallback(async () => {
    try {
      const chosen = await openDialog({
        multiple: true,
        filters: [
          { name: 'CSVファイル', extensions: ['csv'] },
          { name: 'すべてのファイル', extensions: ['*'] },
        ],
      });
      if (!chosen) return;
      for (const path of Array.isArray(chosen) ? chosen : [chosen]) openPath(path);
    } catch (error) {
      console.error('ファイル選択エラー:', error);
    }
  }, [openPath]);

  const createSheet = useCallback((columns, records) => {
    const name = createdSheetName(columns, records);
    invoke('invoke_create_sheet', { column: columns, record: records }).then(
      (table) => dispatch({ type: 'added', table, name, status: 'loaded' }),
      (error) => {
        console.error('新しいシート作成エラー:', error);
        // A size the native side cannot build is refused there; the user sees why.
        dispatch({ type: 'failed', name, message: String(error?.message ?? error), action: 'create' });
      },
    );
  }, []);

  // A closed sheet has nothing left to lose.
  useEffect(() => {
    dispatchWork({ type: 'keep', keys: files.map((sheet) => sheet.key ?? sheet.table) });
  }, [files]);

  // A switch of the storage mode copies the whole database: the file holds every change, and
  // in memory again the file still does.
  const modeRef = useRef(status.isInFileBase);
  useEffect(() => {
    if (modeRef.current === status.isInFileBase) return;
    modeRef.current = status.isInFileBase;
    dispatchWork({ type: 'switched' });
  }, [status.isInFileBase]);

  useEffect(() => {
    if (closeAfterExports && work.exports.length === 0) {
      setCloseAfterExports(false);
      closeWindow().catch((error) => console.error('ウィンドウを閉じられません:', error));
    }
  }, [closeAfterExports, work.exports.length]);

  // The console window tells of its statements: running, and the tables they wrote.
  useEffect(
    () =>
      listenToConsole((message) => {
        if (message.type === 'running') dispatchWork({ type: 'consoleRunning', running: message.running });
        else if (message.type === 'changed') dispatchWork(consoleChange(stateRef.current.files, message.tables));
      }),
    [],
  );

  // A new tabs view starts with nothing selected.
  useEffect(() => {
    if (files.length === 0) setStatus((prev) => (prev.selected.length ? { ...prev, selected: [] } : prev));
  }, [files.length]);

  useSubscription(onFileDrop, (event) => {
    for (const path of event?.paths ?? []) openPath(path);
  });
  const openedRef = useEvent('emit-open', (event) => dispatch({ type: 'opened', table: event.payload }));
  useEvent('emit-finish', () => {
    // A failed export still sends "emit-finish", right after its "emit-error".
    const failedAt = exportsRef.current.findIndex((e) => e.failed);
    if (failedAt >= 0) {
      const [failedExport] = exportsRef.current.splice(failedAt, 1);
      dispatchWork({ type: 'exportFailed', path: failedExport.path });
      return;
    }
    const done = exportsRef.current.shift();
    dispatchWork({ type: 'exportFinished', path: done?.path });
    if (done?.notice) dispatch({ type: 'notice', name: done.notice, message: done.path });
  });
  useSubscription(onCloseRequested, () => {
    const { files: list, work: now, status: mode } = stateRef.current;
    const ask = closeQuestion(list, now, { inFile: mode.isInFileBase });
    if (ask) setCloseAsk(ask);
    else closeWindow().catch((error) => console.error('ウィンドウを閉じられません:', error));
  });
  const failedRef = useEvent('emit-error', (event) => {
    const payload = event.payload ?? {};
    // A failed export leaves the sheet as unsaved as it was.
    const at = exportsRef.current.findIndex((e) => payload.file && e.path === payload.file);
    if (at >= 0) exportsRef.current[at] = { ...exportsRef.current[at], failed: true };
    dispatch({
      type: 'failed',
      table: payload.table ?? '',
      file: payload.file ? fileNameFromPath(payload.file) : '',
      path: payload.file ?? '',
      message: payload.message ?? '',
    });
  });

  useEffect(() => {
    if (startedRef.current) return undefined;
    startedRef.current = true;

    getVersion()
      .then((version) => setTitle(`Gridlark v${version}`))
      .catch(() => {});

    const media = window.matchMedia ? window.matchMedia(DARK_QUERY) : null;
    setTheme(media?.matches ? 'dark' : 'light');
    const onScheme = (event) => setTheme(event.matches ? 'dark' : 'light');
    media?.addEventListener?.('change', onScheme);

    // The events are listened to before the command line's files are opened, so that a small
    // file that finishes at once cannot slip past the listener.
    Promise.allSettled([openedRef.current, failedRef.current]).then(() =>
      invoke('invoke_init').then(
        (paths) => {
          for (const path of paths ?? []) openPath(path);
        },
        () => {},
      ),
    );

    const removePolicy = installKeyPolicy(window);
    const removeTabTrap = installDialogTabTrap(window);
    setStarting(false);

    return () => {
      media?.removeEventListener?.('change', onScheme);
      removePolicy();
      removeTabTrap();
      startedRef.current = false;
    };
  }, [openPath, openedRef, failedRef]);

  return (
    <>
      {files.length === 0 ? (
        <>
          <StartScreen theme={theme} onOpenFile={openWithDialog} onNewSheet={() => setShowNewSheet(true)} />
          <ToastContainer position="bottom-end" className={TOAST_CONTAINER_CLASS} style={{ zIndex: TOAST_LAYER }}>
            <ErrorToasts errors={errors} onClose={dismissError} />
          </ToastContainer>
        </>
      ) : (
        <SheetTabs
          files={files}
          setFiles={setFiles}
          active={active}
          setActive={setActive}
          createSheet={createSheet}
          status={status}
          setStatus={setStatus}
          errors={errors}
          onDismissError={dismissError}
          onError={reportError}
          work={work}
          onPending={onPending}
          onEditing={onEditing}
          onApplied={onApplied}
          onExported={onExported}
        />
      )}
      <CloseQuestionDialog
        ask={closeAsk}
        onKeep={() => setCloseAsk(null)}
        onWait={() => {
          setCloseAsk(null);
          setCloseAfterExports(true);
        }}
        onClose={() => {
          setCloseAsk(null);
          closeWindow().catch((error) => console.error('ウィンドウを閉じられません:', error));
        }}
      />
      {starting && <LoadingOverlay />}
      <NewSheetDialog show={showNewSheet} onHide={() => setShowNewSheet(false)} onCreateSheet={createSheet} />
    </>
  );
}
