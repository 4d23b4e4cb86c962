import Badge from 'react-bootstrap/Badge';
import Button from 'react-bootstrap/Button';
import Card from 'react-bootstrap/Card';
import Col from 'react-bootstrap/Col';
import Dropdown from 'react-bootstrap/Dropdown';
import Row from 'react-bootstrap/Row';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faCircleCheck, faClock, faCopy, faDatabase, faPlay, faTrash } from '@fortawesome/free-solid-svg-icons';

// The console's header: title on the left; on the right the time of the last successful run,
// the number of answers, the options menu and the run button.
export default function ConsoleHeader({ elapsedMs, resultCount, running, canRun, onRun, onCopy, onClear }) {
  return (
    <Card className="border-0 rounded-0 shadow-sm">
      <Card.Header className="bg-white border-0 py-2">
        <Row className="align-items-center">
          <Col md={6} className="d-flex align-items-center">
            <FontAwesomeIcon icon={faDatabase} className="me-2 text-primary" />
            <div>
              <h6 className="mb-0 fw-bold">SQL Console</h6>
              <small className="text-muted">データ分析・クエリ実行環境</small>
            </div>
          </Col>
          <Col md={6} className="d-flex justify-content-end align-items-center gap-2">
            {elapsedMs > 0 && (
              <Badge bg="info" data-testid="elapsed-badge">
                <FontAwesomeIcon icon={faClock} className="me-1" />
                {elapsedMs}ms
              </Badge>
            )}
            {resultCount > 0 && (
              <Badge bg="success" data-testid="count-badge">
                <FontAwesomeIcon icon={faCircleCheck} className="me-1" />
                {resultCount}件の結果
              </Badge>
            )}
            <Dropdown>
              <Dropdown.Toggle size="sm" variant="outline-secondary" id="sql-console-options">
                オプション
              </Dropdown.Toggle>
              <Dropdown.Menu>
                <Dropdown.Item onClick={onCopy}>
                  <FontAwesomeIcon icon={faCopy} className="me-2" />
                  クエリをコピー
                </Dropdown.Item>
                <Dropdown.Item onClick={onClear}>
                  <FontAwesomeIcon icon={faTrash} className="me-2" />
                  結果をクリア
                </Dropdown.Item>
              </Dropdown.Menu>
            </Dropdown>
            <Button size="sm" variant="success" disabled={running || !canRun} onClick={onRun} data-testid="run-button">
              <FontAwesomeIcon icon={faPlay} spin={running} className="me-1" />
              実行
            </Button>
          </Col>
        </Row>
      </Card.Header>
    </Card>
  );
}
