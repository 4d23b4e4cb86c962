import { Toast } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faCircleCheck, faTriangleExclamation } from '@fortawesome/free-solid-svg-icons';
import { failureLead } from '../lib/failureText.js';

// The toasts' layer: above the tab strip and the status bar (1000), below the dialogs' backdrop
// (1050), so that a toast never covers a dialog's buttons or takes its clicks.
export const TOAST_LAYER = 1045;

// The class of every toast container: it stands above the tab strip and the status bar, and
// lets every click but those on a toast's close mark through to what lies below (see
// gridlark.css), so that a toast never keeps the user from a control.
export const TOAST_CONTAINER_CLASS = 'toast-layer p-2 pb-3';

// How long a failure stays on screen unless the user closes it first.
export const ERROR_TOAST_MS = 8000;

// A background failure (an import, a new sheet or an export that could not finish) is shown,
// so that a sheet never just keeps spinning, for a few seconds or until the user closes it;
// toasts of several failures stack. Drawn inside the owner's toast container (TOAST_LAYER), in
// the corner of the loading toasts.
export default function ErrorToasts({ errors, onClose }) {
  return errors.map((error) => (
    <Toast
      key={error.id}
      className={error.tone === 'info' ? 'notice-toast' : 'error-toast'}
      bg="light"
      autohide
      delay={ERROR_TOAST_MS}
      onClose={() => onClose(error.id)}
    >
      <Toast.Header>
        {error.tone === 'info' ? (
          <>
            <FontAwesomeIcon icon={faCircleCheck} className="text-success me-2" />
            <small className="me-auto">完了</small>
          </>
        ) : (
          <>
            <FontAwesomeIcon icon={faTriangleExclamation} className="text-danger me-2" />
            <small className="me-auto">エラー</small>
          </>
        )}
      </Toast.Header>
      <Toast.Body>
        {error.tone !== 'info' && <div className="fw-bold error-toast-lead">{failureLead(error.action)}</div>}
        {(error.name || error.file) && <div className="text-break error-toast-title">{error.name || error.file}</div>}
        {error.name && error.file && error.file !== error.name && (
          <div className="small text-muted text-break error-toast-file">{error.file}</div>
        )}
        <div className="text-break error-toast-message">{error.message}</div>
      </Toast.Body>
    </Toast>
  ));
}
