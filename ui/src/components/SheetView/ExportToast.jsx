// Shown while an export of the sheet is being written; the view hides it on "emit-finish".
// It lies in the layer of the other toasts: a dialog opened during a long export stays
// uncovered, while the toast stays above the tab strip and the status bar.
import { Toast, ToastContainer } from 'react-bootstrap';
import { TOAST_CONTAINER_CLASS, TOAST_LAYER } from '../ErrorToasts.jsx';

export default function ExportToast({ show, onClose }) {
  return (
    <ToastContainer position="bottom-end" className={TOAST_CONTAINER_CLASS} style={{ zIndex: TOAST_LAYER }}>
      <Toast className="mb-2" show={show} onClose={onClose}>
        <Toast.Header>
          <small className="me-auto">処理中...</small>
        </Toast.Header>
        <Toast.Body>
          <div className="d-flex align-items-center">
            <div className="spinner me-2" />
            <span className="me-auto">エクスポート中です...</span>
          </div>
        </Toast.Body>
      </Toast>
    </ToastContainer>
  );
}
