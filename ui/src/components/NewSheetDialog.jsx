import { useState } from 'react';
import { Button, Col, Form, Modal, Row } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faPlus, faTable } from '@fortawesome/free-solid-svg-icons';
import {
  DEFAULT_COLUMNS,
  DEFAULT_RECORDS,
  countsAreValid,
  parseCount,
} from '../lib/newSheetCounts.js';

// Min and max only steer the input's arrows: a larger count is passed on and the native side
// decides whether it can build it.
export default function NewSheetDialog({ show, onHide, onCreateSheet }) {
  const [columns, setColumns] = useState(DEFAULT_COLUMNS);
  const [records, setRecords] = useState(DEFAULT_RECORDS);

  const reset = () => {
    setColumns(DEFAULT_COLUMNS);
    setRecords(DEFAULT_RECORDS);
  };
  const cancel = () => {
    onHide();
    reset();
  };
  const create = () => {
    if (!countsAreValid(columns, records)) return;
    onCreateSheet(columns, records);
    onHide();
    reset();
  };

  return (
    <Modal show={show} onHide={cancel} centered scrollable>
      <Modal.Header closeButton>
        <Modal.Title>
          <FontAwesomeIcon icon={faTable} className="me-2" />
          新しいシートを作成
        </Modal.Title>
      </Modal.Header>
      <Modal.Body>
        <Row>
          <Col>
            <Form.Group controlId="new-sheet-columns">
              <Form.Label>カラム数</Form.Label>
              <Form.Control
                type="number"
                min={1}
                max={50}
                value={columns}
                onChange={(event) => setColumns(parseCount(event.target.value))}
              />
              <Form.Text muted>1〜50の範囲で指定してください</Form.Text>
            </Form.Group>
          </Col>
          <Col>
            <Form.Group controlId="new-sheet-records">
              <Form.Label>レコード数</Form.Label>
              <Form.Control
                type="number"
                min={1}
                max={10000}
                value={records}
                onChange={(event) => setRecords(parseCount(event.target.value))}
              />
              <Form.Text muted>1〜10,000の範囲で指定してください</Form.Text>
            </Form.Group>
          </Col>
        </Row>
        <div className="text-info mt-3 new-sheet-summary">
          <FontAwesomeIcon icon={faTable} className="me-2" />
          {`${columns}列 × ${records}行の空のシートが作成されます`}
        </div>
      </Modal.Body>
      <Modal.Footer>
        <Button variant="secondary" onClick={cancel}>
          キャンセル
        </Button>
        <Button variant="primary" onClick={create} disabled={!countsAreValid(columns, records)}>
          <FontAwesomeIcon icon={faPlus} className="me-1" />
          作成
        </Button>
      </Modal.Footer>
    </Modal>
  );
}
