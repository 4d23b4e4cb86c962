import { Toast } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faCircleCheck, faTriangleExclamation } from '@fortawesome/free-solid-svg-icons';

// The toasts' layer: above the tab strip and the status bar (1000), below the dialogs' backdrop
// (1050), so that a toast never covers a dialog's buttons or takes its clicks.
export const TOAST_LAYER = 1045;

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
        {(error.name || error.file) && (
          <div className="fw-bold text-break error-toast-title">{error.name || error.file}</div>
        )}
        {error.name && error.file && error.file !== error.name && (
          <div className="small text-muted text-break error-toast-file">{error.file}</div>
        )}
        <div className="text-break error-toast-message">{error.message}</div>
      </Toast.Body>
    </Toast>
  ));
}
