import { Toast } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faTriangleExclamation } from '@fortawesome/free-solid-svg-icons';

// A background failure (an import, a new sheet or an export that could not finish) stays on
// screen until the user closes it, so that a sheet never just keeps spinning. Drawn inside the
// owner's toast container, in the corner of the loading toasts.
export default function ErrorToasts({ errors, onClose }) {
  return errors.map((error) => (
    <Toast key={error.id} className="error-toast" bg="light" onClose={() => onClose(error.id)}>
      <Toast.Header>
        <FontAwesomeIcon icon={faTriangleExclamation} className="text-danger me-2" />
        <small className="me-auto">エラー</small>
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
