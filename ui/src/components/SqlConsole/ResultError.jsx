import Alert from 'react-bootstrap/Alert';
import Card from 'react-bootstrap/Card';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faTriangleExclamation } from '@fortawesome/free-solid-svg-icons';

// The content of the failure's tab: the error text of the native side, as text.
export default function ResultError({ message }) {
  return (
    <Card className="border-0 h-100">
      <Card.Header className="bg-light py-1">
        <FontAwesomeIcon icon={faTriangleExclamation} className="text-danger me-2" />
        <span className="fw-semibold">クエリエラー</span>
      </Card.Header>
      <Card.Body>
        <Alert
          variant="danger"
          className="mb-0 text-break"
          style={{ whiteSpace: 'pre-wrap' }}
          data-testid="query-error"
        >
          {message}
        </Alert>
      </Card.Body>
    </Card>
  );
}
