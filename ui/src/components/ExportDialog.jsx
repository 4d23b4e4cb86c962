import { useState } from 'react';
import { Button, Card, Col, Form, Modal, Row } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import {
  faCode,
  faDownload,
  faFileExport,
  faGlobe,
  faQuoteRight,
  faToggleOff,
  faToggleOn,
} from '@fortawesome/free-solid-svg-icons';
import { DEFAULT_EXPORT_CHOICES, ENCODINGS, LINE_ENDINGS, exportRecord } from '../lib/exportOptions.js';

// The background colour alone: the shorthand would also wipe out the select's drop-down mark.
// The border is kept so that each list reads as a control (the theme's is light; see
// gridlark.css for its colour).
const selectStyle = { boxShadow: '0 .125rem .25rem rgba(0,0,0,.075)', backgroundColor: '#f8f9fa' };
const switchStyle = { transform: 'scale(1.3)', transformOrigin: 'right center' };

// The choices live as long as the owner stays mounted, whether the dialog was left by exporting
// or by cancelling. The dialog itself calls no command.
export default function ExportDialog({ isShow, onClose, onExport }) {
  const [choices, setChoices] = useState(DEFAULT_EXPORT_CHOICES);
  const set = (key, value) => setChoices((prev) => ({ ...prev, [key]: value }));
  const exportNow = () => {
    onExport(exportRecord(choices));
    onClose();
  };

  return (
    <Modal show={isShow} onHide={onClose} centered scrollable size="lg" backdrop="static" className="export-dialog">
      <Modal.Header closeButton className="bg-light border-0">
        <Modal.Title>
          <FontAwesomeIcon icon={faFileExport} className="text-primary me-2" />
          CSVエクスポート設定
        </Modal.Title>
      </Modal.Header>
      <Modal.Body style={{ background: '#f8f9fa' }}>
        <Row className="mb-3">
          <Col md={6}>
            <Card className="border-0 shadow-sm h-100">
              <Card.Body>
                <h6 className="text-muted small mb-3">
                  <FontAwesomeIcon icon={faGlobe} className="me-2" />
                  文字エンコーディング
                </h6>
                <Form.Group controlId="export-encoding">
                  <Form.Label>文字コード</Form.Label>
                  <Form.Select
                    value={choices.encoding}
                    onChange={(event) => set('encoding', event.target.value)}
                    style={selectStyle}
                  >
                    {ENCODINGS.map((option) => (
                      <option key={option.value} value={option.value}>
                        {option.label}
                      </option>
                    ))}
                  </Form.Select>
                </Form.Group>
                {choices.encoding === 'UTF-8' && (
                  <>
                    <hr />
                    <div className="d-flex justify-content-between align-items-center">
                      <div>
                        <div>BOM付与</div>
                        <small className="text-muted">バイトオーダーマークを付与</small>
                      </div>
                      <Form.Check
                        type="switch"
                        id="bom-switch"
                        checked={choices.bom}
                        onChange={(event) => set('bom', event.target.checked)}
                        style={switchStyle}
                      />
                    </div>
                  </>
                )}
              </Card.Body>
            </Card>
          </Col>
          <Col md={6}>
            <Card className="border-0 shadow-sm h-100">
              <Card.Body>
                <h6 className="text-muted small mb-3">
                  <FontAwesomeIcon icon={faCode} className="me-2" />
                  フォーマット設定
                </h6>
                <Form.Group controlId="export-line-ending">
                  <Form.Label>改行コード</Form.Label>
                  <Form.Select
                    value={choices.lineEnding}
                    onChange={(event) => set('lineEnding', event.target.value)}
                    style={selectStyle}
                  >
                    {LINE_ENDINGS.map((option) => (
                      <option key={option.value} value={option.value}>
                        {option.label}
                      </option>
                    ))}
                  </Form.Select>
                </Form.Group>
                <hr />
                <div className="d-flex justify-content-between align-items-center">
                  <div>
                    <div>
                      <FontAwesomeIcon icon={faQuoteRight} className="text-info me-2" />
                      クオート囲み
                    </div>
                    <small className="text-muted">すべての値をダブルクオートで囲む</small>
                  </div>
                  <Form.Check
                    type="switch"
                    id="quote-switch"
                    checked={choices.quoteAll}
                    onChange={(event) => set('quoteAll', event.target.checked)}
                    style={switchStyle}
                  />
                </div>
              </Card.Body>
            </Card>
          </Col>
        </Row>
        <Card className="border-0 shadow-sm">
          <Card.Body>
            <h6 className="text-muted small mb-3">
              <FontAwesomeIcon icon={faDownload} className="me-2" />
              出力オプション
            </h6>
            <div className="d-flex justify-content-between align-items-center">
              <div>
                <div>
                  <FontAwesomeIcon
                    icon={choices.all ? faToggleOn : faToggleOff}
                    className={choices.all ? 'text-success me-2' : 'text-muted me-2'}
                  />
                  全件出力
                </div>
                <small className="text-muted export-all-hint">
                  {choices.all ? 'すべてのデータを出力' : '現在表示中のデータのみ出力'}
                </small>
              </div>
              <Form.Check
                type="switch"
                id="all-switch"
                checked={choices.all}
                onChange={(event) => set('all', event.target.checked)}
                style={{ transform: 'scale(1.6)', transformOrigin: 'right center' }}
              />
            </div>
          </Card.Body>
        </Card>
      </Modal.Body>
      <Modal.Footer className="bg-white border-0">
        <Button variant="outline-secondary" onClick={onClose}>
          キャンセル
        </Button>
        <Button variant="success" onClick={exportNow} className="export-button">
          <FontAwesomeIcon icon={faDownload} className="me-2" />
          エクスポート
        </Button>
      </Modal.Footer>
    </Modal>
  );
}
