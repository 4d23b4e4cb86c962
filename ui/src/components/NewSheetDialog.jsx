import { useState } from 'react';
import { Button, Col, Form, Modal, Row } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faPlus, faTable } from '@fortawesome/free-solid-svg-icons';
import {
  COLUMN_BOUNDS,
  DEFAULT_COLUMNS,
  DEFAULT_RECORDS,
  RECORD_BOUNDS,
  boundsHint,
  countInBounds,
  parseCount,
} from '../lib/newSheetCounts.js';

// One count field: the text as typed, its hint below it, which turns into the error once a
// confirm found the count outside its bounds.
function CountField({ id, label, bounds, text, onText, invalid, onEnter }) {
  return (
    <Form.Group controlId={id}>
      <Form.Label>{label}</Form.Label>
      <Form.Control
        type="number"
        min={bounds.min}
        max={bounds.max}
        value={text}
        isInvalid={invalid}
        aria-describedby={`${id}-hint`}
        onChange={(event) => onText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== 'Enter') return;
          event.preventDefault();
          onEnter();
        }}
      />
      <Form.Text id={`${id}-hint`} className={invalid ? 'text-danger count-error' : 'count-hint'}>
        {boundsHint(bounds)}
      </Form.Text>
    </Form.Group>
  );
}

// The counts are checked when the user confirms: a count outside the hint's bounds is not
// sent, and its field says why.
export default function NewSheetDialog({ show, onHide, onCreateSheet }) {
  const [columns, setColumns] = useState(String(DEFAULT_COLUMNS));
  const [records, setRecords] = useState(String(DEFAULT_RECORDS));
  const [checked, setChecked] = useState(false);

  const columnCount = parseCount(columns);
  const recordCount = parseCount(records);
  const columnsBad = checked && !countInBounds(columnCount, COLUMN_BOUNDS);
  const recordsBad = checked && !countInBounds(recordCount, RECORD_BOUNDS);

  const reset = () => {
    setColumns(String(DEFAULT_COLUMNS));
    setRecords(String(DEFAULT_RECORDS));
    setChecked(false);
  };
  const cancel = () => {
    onHide();
    reset();
  };
  const create = () => {
    if (!countInBounds(columnCount, COLUMN_BOUNDS) || !countInBounds(recordCount, RECORD_BOUNDS)) {
      setChecked(true);
      return;
    }
    onCreateSheet(columnCount, recordCount);
    onHide();
    reset();
  };
  const summary =
    Number.isNaN(columnCount) || Number.isNaN(recordCount)
      ? 'カラム数とレコード数を入力してください'
      : `${columnCount}列 × ${recordCount}行の空のシートが作成されます`;

  return (
    <Modal show={show} onHide={cancel} centered scrollable>
      <Modal.Header closeButton>
        <Modal.Title>
          <FontAwesomeIcon icon={faTable} className="me-2" />
          新しいシートを作成
        </Modal.Title>
      </Modal.Header>
      <Modal.Body>
        {/* Enter in a field confirms, as the button does. */}
        <Form noValidate onSubmit={(event) => event.preventDefault()}>
          <Row>
            <Col>
              <CountField
                id="new-sheet-columns"
                label="カラム数"
                bounds={COLUMN_BOUNDS}
                text={columns}
                onText={setColumns}
                invalid={columnsBad}
                onEnter={create}
              />
            </Col>
            <Col>
              <CountField
                id="new-sheet-records"
                label="レコード数"
                bounds={RECORD_BOUNDS}
                text={records}
                onText={setRecords}
                invalid={recordsBad}
                onEnter={create}
              />
            </Col>
          </Row>
        </Form>
        <div className="text-info mt-3 new-sheet-summary">
          <FontAwesomeIcon icon={faTable} className="me-2" />
          {summary}
        </div>
      </Modal.Body>
      <Modal.Footer>
        <Button variant="secondary" onClick={cancel}>
          キャンセル
        </Button>
        <Button variant="primary" onClick={create}>
          <FontAwesomeIcon icon={faPlus} className="me-1" />
          作成
        </Button>
      </Modal.Footer>
    </Modal>
  );
}
