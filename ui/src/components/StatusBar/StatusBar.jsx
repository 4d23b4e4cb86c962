import { useMemo, useState } from 'react';
import { Form } from 'react-bootstrap';
import { selectionTexts } from '../../lib/selectionFigures.js';
import { switchStorage } from '../../lib/storageSwitch.js';
import ModeSwitchDialog from './ModeSwitchDialog.jsx';
import LoadingOverlay from '../LoadingOverlay.jsx';
import ConsoleWaitNote from '../ConsoleWaitNote.jsx';
import { stopConsoleQuery } from '../../lib/consoleState.js';
import { invoke } from '../../client/index.js';

// The storage mode switch on the left, the figures of the grid's selection on the right.
// `consoleRunning`: a console statement runs, so a switch may be waiting for it.
export default function StatusBar({ status, setStatus, files, onError = () => {}, consoleRunning = false }) {
  const [showDialog, setShowDialog] = useState(false);
  const [switching, setSwitching] = useState(false);
  const texts = useMemo(() => selectionTexts(status.selected), [status]);
  // No switch during an import: the copy would miss the rows still being stored.
  const anyLoading = files.some((sheet) => sheet.status === 'loading');

  const apply = async (toFile) => {
    setSwitching(true);
    try {
      const mode = await switchStorage(toFile, { onError });
      if (mode !== null) setStatus((prev) => ({ ...prev, isInFileBase: mode }));
    } finally {
      setSwitching(false);
    }
  };

  return (
    <>
      <div className="status-bar d-flex justify-content-between align-items-center">
        <div className="d-flex align-items-center">
          <Form.Check
            type="switch"
            id="custom-toggle-switch"
            label={status.isInFileBase ? 'ファイルベース' : 'インメモリー'}
            checked={status.isInFileBase}
            disabled={anyLoading}
            onChange={() => setShowDialog(true)}
            className="mb-0"
          />
        </div>
        <div className="d-flex align-items-center selection-figures">
          {texts.average !== null && <span className="me-3 figure-average">平均: {texts.average}</span>}
          {texts.count !== null && <span className="me-3 figure-count">個数: {texts.count}</span>}
          {texts.sum !== null && <span className="me-3 figure-sum">合計: {texts.sum}</span>}
        </div>
      </div>
      <ModeSwitchDialog
        isShow={showDialog}
        onClose={() => setShowDialog(false)}
        onApply={apply}
        isInFileBase={status.isInFileBase}
      />
      {switching && (
        <LoadingOverlay>
          {consoleRunning && (
            <ConsoleWaitNote onStop={() => stopConsoleQuery({ invoke, log: (...args) => console.error(...args) })} />
          )}
        </LoadingOverlay>
      )}
    </>
  );
}
