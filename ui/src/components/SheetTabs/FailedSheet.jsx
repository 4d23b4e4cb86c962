import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faTriangleExclamation } from '@fortawesome/free-solid-svg-icons';
import { failureLead } from '../../lib/failureText.js';

// The view of a sheet whose file could not be read (or whose new table could not be built):
// it says so with the core's reason and offers nothing to edit. Its tab closes as any other.
export default function FailedSheet({ sheet }) {
  const lead = failureLead(sheet.path ? 'read' : 'create');
  return (
    <div
      className="failed-sheet d-flex flex-column align-items-center justify-content-center text-center p-4"
      role="alert"
    >
      <FontAwesomeIcon icon={faTriangleExclamation} size="2x" className="text-danger mb-3" />
      <div className="fw-bold mb-2 failed-sheet-lead">{lead}</div>
      <div className="text-break mb-2 failed-sheet-name">{sheet.path || sheet.name}</div>
      {sheet.failure && <div className="text-break small failed-sheet-reason">{sheet.failure}</div>}
      <div className="small mt-3">タブの × で閉じられます。</div>
    </div>
  );
}
