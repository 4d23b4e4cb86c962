import { useCallback, useEffect, useRef, useState } from 'react';
import { Button, Dropdown, Nav, OverlayTrigger, Tooltip } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faBars, faCheck, faPlus, faTriangleExclamation, faXmark } from '@fortawesome/free-solid-svg-icons';
import { invoke } from '../../client/index.js';
import { failureLead } from '../../lib/failureText.js';
import { tabLabels } from '../../lib/names.js';
import { activeAfterRemoval } from '../../lib/sheetList.js';
import { quickSave } from '../../lib/quickSave.js';
import { tabCloseQuestion } from '../../lib/closeQuestion.js';
import { writtenNotice } from '../../lib/writeQuestion.js';
import { emptyWork } from '../../lib/unsavedWork.js';
import { revealTab } from '../../lib/tabStrip.js';
import { isQuickSaveKey } from '../../lib/shortcuts.js';
import SheetView from '../SheetView/SheetView.jsx';
import FailedSheet from './FailedSheet.jsx';
import StatusBar from '../StatusBar/StatusBar.jsx';
import NewSheetDialog from '../NewSheetDialog.jsx';
import LoadingToasts from './LoadingToasts.jsx';
import ErrorToasts from '../ErrorToasts.jsx';
import CloseQuestionDialog from '../App/CloseQuestionDialog.jsx';

function tip(id, text) {
  return <Tooltip id={id}>{text}</Tooltip>;
}

// The view while at least one sheet is open: the active sheet's grid, the tab strip, the status
// bar and the toasts. `status` is held by the owner so that the storage mode outlives this view.
export default function SheetTabs({
  files,
  setFiles,
  active,
  setActive,
  createSheet,
  status,
  setStatus,
  errors = [],
  onDismissError = () => {},
  onError = () => {},
  work = emptyWork,
  onPending = () => {},
  onEditing = () => {},
  onApplied = () => {},
  onExported = () => {},
}) {
  const [showNewSheet, setShowNewSheet] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  // Sheets closed while still loading: their table must outlive the import or creation that
  // fills it, so the close is carried out once the sheet has finished (or failed).
  const [closing, setClosing] = useState([]);
  const navRef = useRef(null);
  // The question before a tab closes whose sheet holds work that lives only in memory.
  const [tabAsk, setTabAsk] = useState(null);
  const workRef = useRef(work);
  workRef.current = work;
  const inFileRef = useRef(status.isInFileBase);
  inFileRef.current = status.isInFileBase;
  // The mounted views by table: what closing a sheet asks of its view first.
  const viewsRef = useRef(new Map());
  const registerView = useCallback((table, api) => {
    if (api) viewsRef.current.set(table, api);
    else viewsRef.current.delete(table);
  }, []);

  const removeSheet = useCallback(
    (table, clickedSheets, clickedActive) => {
      const view = viewsRef.current.get(table);
      view?.setClosing(true);
      invoke('invoke_remove', { table })
        .then(() => {
          setFiles((prev) => prev.filter((sheet) => sheet.table !== table));
          setActive((latest) => activeAfterRemoval(latest, clickedSheets, clickedActive, table));
        })
        .catch((error) => {
          view?.setClosing(false);
          console.error('シート削除エラー:', error);
        });
    },
    [setFiles, setActive],
  );

  const onCloseMark = (event, sheet) => {
    event.preventDefault();
    event.stopPropagation();
    if (sheet.status === 'loading') {
      setClosing((prev) => (prev.includes(sheet.table) ? prev : [...prev, sheet.table]));
      return;
    }
    const clickedSheets = files;
    const clickedActive = active;
    const remove = () => removeSheet(sheet.table, clickedSheets, clickedActive);
    // Then what the record holds of it beyond the view: changes applied or made in the console
    // that only memory holds.
    const close = () => {
      const ask = tabCloseQuestion(sheet, workRef.current, { inFile: inFileRef.current });
      if (ask) setTabAsk({ ...ask, close: remove });
      else remove();
    };
    // A sheet with edits not applied is asked about, in its own view, which is mounted (shown
    // or kept hidden) for as long as it holds them.
    const view = viewsRef.current.get(sheet.table);
    if (view?.hasPending()) {
      if (sheet.table !== active) setActive(sheet.table);
      view.guard(close);
      return;
    }
    close();
  };

  useEffect(() => {
    if (closing.length === 0) return;
    const ready = closing.filter((table) => {
      const entry = files.find((sheet) => sheet.table === table);
      return !entry || entry.status !== 'loading';
    });
    if (ready.length === 0) return;
    setClosing((prev) => prev.filter((table) => !ready.includes(table)));
    for (const table of ready) {
      if (files.some((sheet) => sheet.table === table)) removeSheet(table, files, active);
    }
  }, [closing, files, active, removeSheet]);

  // Renewed with the list and the active sheet so that it always saves the sheet shown now. A
  // held key repeats, and a save dialog may still be open: neither starts a second save.
  const savingRef = useRef(false);
  useEffect(() => {
    const onKeyDown = (event) => {
      if (!isQuickSaveKey(event)) return;
      event.preventDefault();
      if (event.repeat || savingRef.current) return;
      const shown = files.find((sheet) => sheet.table === active);
      // A sheet whose file could not be read has nothing to save.
      if (shown?.status === 'failed') return;
      savingRef.current = true;
      // Edits pending are applied first, left out, or the save is not made, as the user chooses.
      const view = viewsRef.current.get(shown?.table);
      (async () => {
        const written = (await view?.beforeWrite?.()) ?? 'none';
        if (written === 'cancel') return;
        await quickSave(shown, {
          onError,
          onSaved: (_, path) => onExported(shown.key ?? shown.table, path, { notice: writtenNotice('save', written) }),
        });
      })().finally(() => {
        savingRef.current = false;
      });
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [files, active, onError, onExported]);

  // A sheet made active from the menu (or after a close or a rename) may sit outside the part
  // of the tab strip in view; the strip scrolls just far enough to show its tab. Only a change
  // of the active sheet moves the strip, so sheets added later leave the user's scroll alone.
  useEffect(() => {
    revealTab(navRef.current, navRef.current?.querySelector('.sheet-tab.active'));
  }, [active]);

  // The wheel scrolls the tab list sideways; not passive, so that the page does not scroll too.
  useEffect(() => {
    const nav = navRef.current;
    if (!nav) return undefined;
    const onWheel = (event) => {
      event.preventDefault();
      nav.scrollLeft += event.deltaY * 2;
    };
    nav.addEventListener('wheel', onWheel, { passive: false });
    return () => nav.removeEventListener('wheel', onWheel);
  }, []);

  const labels = tabLabels(files.map((file) => file.name));

  // The active sheet's view, and hidden behind it the views of sheets whose edits are not applied.
  const mounted = files.filter((sheet) => sheet.table === active || work.sheets[sheet.key ?? sheet.table]?.pending > 0);

  // The sheet menu is never taller than the window and scrolls; it opens with the active sheet
  // in view.
  const revealActiveMenuItem = () => {
    document.querySelector('.sheet-menu .sheet-menu-item.active')?.scrollIntoView?.({ block: 'nearest' });
  };

  return (
    <>
      <div className="sheet-tab-content-area">
        <div className="tab-content">
          {mounted.map((sheet) => (
            <div
              key={`tab-${sheet.table}`}
              className={sheet.table === active ? 'tab-pane active show' : 'tab-pane'}
              role="tabpanel"
            >
              {sheet.status === 'failed' ? (
                <FailedSheet sheet={sheet} />
              ) : (
                <SheetView
                  file={sheet}
                  setFiles={setFiles}
                  status={status}
                  setStatus={setStatus}
                  isActive={sheet.table === active}
                  onPending={onPending}
                  onEditing={onEditing}
                  consoleRunning={work.consoleRunning}
                  registerView={registerView}
                  onApplied={onApplied}
                  onExported={onExported}
                  onError={onError}
                />
              )}
            </div>
          ))}
        </div>
      </div>
      <div className="sheet-tab-nav-wrapper">
        <div className="sheet-tab-controls">
          <OverlayTrigger placement="top" overlay={tip('tooltip-add-sheet', '新しいシートを追加')}>
            <Button variant="link" size="sm" className="add-sheet-button" onClick={() => setShowNewSheet(true)}>
              <FontAwesomeIcon icon={faPlus} />
            </Button>
          </OverlayTrigger>
          <Dropdown
            drop="up"
            onToggle={(open) => {
              setMenuOpen(open);
              if (open) requestAnimationFrame(revealActiveMenuItem);
            }}
          >
            {/* Hidden while the menu is open, where it would cover the menu's last item. */}
            <OverlayTrigger
              placement="top"
              show={menuOpen ? false : undefined}
              overlay={tip('tooltip-sheet-menu', 'シート切り替え')}
            >
              <Dropdown.Toggle variant="link" size="sm" className="sheet-menu-button">
                <FontAwesomeIcon icon={faBars} />
              </Dropdown.Toggle>
            </OverlayTrigger>
            <Dropdown.Menu className="sheet-menu" style={{ background: '#FFFFFF', color: '#212529', fontSize: '14px' }}>
              {files.map((sheet) => (
                <Dropdown.Item
                  key={sheet.table}
                  active={sheet.table === active}
                  onClick={() => setActive(sheet.table)}
                  className="sheet-menu-item"
                >
                  {sheet.name}
                  {sheet.table === active && <FontAwesomeIcon icon={faCheck} className="ms-2" />}
                </Dropdown.Item>
              ))}
            </Dropdown.Menu>
          </Dropdown>
        </div>
        <div className="sheet-tab-nav" ref={navRef}>
          <Nav variant="tabs" activeKey={active}>
            {files.map((sheet, index) => (
              <Nav.Item key={sheet.table}>
                <OverlayTrigger
                  placement="top"
                  overlay={tip(
                    `tooltip-add-file-${index + 1}`,
                    sheet.status === 'failed'
                      ? `${sheet.name}: ${failureLead(sheet.path ? 'read' : 'create')}`
                      : sheet.name,
                  )}
                >
                  <Nav.Link
                    eventKey={sheet.table}
                    className="sheet-tab py-1 px-2"
                    data-table={sheet.table}
                    onClick={() => setActive(sheet.table)}
                    style={closing.includes(sheet.table) ? { opacity: 0.5 } : undefined}
                  >
                    <span className="sheet-tab-name">
                      {sheet.status === 'loading' && <span className="spinner me-1" />}
                      {sheet.status === 'failed' && (
                        <FontAwesomeIcon icon={faTriangleExclamation} className="text-danger me-1 sheet-tab-failed" />
                      )}
                      {labels[index]}
                      {/* Reached by Tab after its tab, and closed with Enter or Space as by a click. */}
                      <span
                        className="ms-2 sheet-tab-close"
                        role="button"
                        tabIndex={0}
                        aria-label={`${sheet.name} を閉じる`}
                        onClick={(event) => onCloseMark(event, sheet)}
                        onKeyDown={(event) => {
                          if (event.key !== 'Enter' && event.key !== ' ') return;
                          onCloseMark(event, sheet);
                        }}
                      >
                        <FontAwesomeIcon icon={faXmark} />
                      </span>
                    </span>
                    {sheet.table === active && (
                      <div className="sheet-tab-active-bar" style={{ height: 5, background: 'lightcoral' }} />
                    )}
                  </Nav.Link>
                </OverlayTrigger>
              </Nav.Item>
            ))}
          </Nav>
        </div>
      </div>
      <StatusBar
        status={status}
        setStatus={setStatus}
        files={files}
        onError={onError}
        consoleRunning={work.consoleRunning}
      />
      <CloseQuestionDialog
        ask={tabAsk}
        onKeep={() => setTabAsk(null)}
        onClose={() => {
          tabAsk?.close();
          setTabAsk(null);
        }}
      />
      <NewSheetDialog show={showNewSheet} onHide={() => setShowNewSheet(false)} onCreateSheet={createSheet} />
      <LoadingToasts files={files}>
        <ErrorToasts errors={errors} onClose={onDismissError} />
      </LoadingToasts>
    </>
  );
}
