import { useState } from 'react';
import { Toast, ToastContainer } from 'react-bootstrap';
import { TOAST_CONTAINER_CLASS, TOAST_LAYER } from '../ErrorToasts.jsx';

// One toast per sheet still loading; a toast the user closed stays closed for that sheet.
// Further toasts of the same corner (the error toasts) come as children, below these.
export default function LoadingToasts({ files, children }) {
  const [dismissed, setDismissed] = useState([]);
  const loading = files.filter((file) => file.status === 'loading' && !dismissed.includes(file.table));
  return (
    <ToastContainer position="bottom-end" className={TOAST_CONTAINER_CLASS} style={{ zIndex: TOAST_LAYER }}>
      {loading.map((file) => (
        <Toast
          key={file.table}
          className="loading-toast"
          onClose={() => setDismissed((prev) => (prev.includes(file.table) ? prev : [...prev, file.table]))}
        >
          <Toast.Header>
            <small className="me-auto">読み込み中...</small>
          </Toast.Header>
          <Toast.Body>
            <span className="spinner me-2" />
            {file.name}
          </Toast.Body>
        </Toast>
      ))}
      {children}
    </ToastContainer>
  );
}
