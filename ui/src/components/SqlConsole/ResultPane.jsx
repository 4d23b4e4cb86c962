import Badge from 'react-bootstrap/Badge';
import Card from 'react-bootstrap/Card';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faCircleCheck } from '@fortawesome/free-solid-svg-icons';
import ResultGrid from './ResultGrid.jsx';
import { columnCount, rowCount } from '../../lib/consoleState.js';

// The content of the tab of answer `index`: a header with its number and size, then its grid.
export default function ResultPane({ answer, index }) {
  return (
    <Card className="border-0 h-100">
      <Card.Header className="bg-light d-flex justify-content-between align-items-center py-1">
        <span>
          <FontAwesomeIcon icon={faCircleCheck} className="text-success me-2" />
          <span className="fw-semibold">クエリ結果 #{index + 1}</span>
        </span>
        <span className="d-flex gap-1">
          <Badge bg="info" data-testid="result-rows">
            {rowCount(answer)}行
          </Badge>
          <Badge bg="secondary" data-testid="result-columns">
            {columnCount(answer)}列
          </Badge>
        </span>
      </Card.Header>
      <ResultGrid data={answer} />
    </Card>
  );
}
