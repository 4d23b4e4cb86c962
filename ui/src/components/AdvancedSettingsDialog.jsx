// Renames the sheet's table and edits the column settings (display names, shown columns),
// on a working copy taken afresh at each opening; nothing reaches the view until "適用".
import { Button, Card, Col, Container, Form, Modal, Row } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import {
  faCheck,
  faDatabase,
  faEye,
  faEyeSlash,
  faGear,
  faTableColumns,
  faWandMagic,
} from '@fortawesome/free-solid-svg-icons';
import { namesFromFirstRow } from '../lib/headerRowNames.js';
import { dateColumn, realColumn } from '../lib/typedColumns.js';
import useCopyOnOpen from '../hooks/useCopyOnOpen.js';

// The table column names are meant to be copied into the console's SQL, although the page
// otherwise forbids selecting text.
const selectable = { userSelect: 'text', WebkitUserSelect: 'text', whiteSpace: 'nowrap' };

// getGrid answers the view's grid as it is now: the grid is rebuilt at every page load, also
// while the dialog stays open (an import finishing), so it is read when the button is pressed.
export default function AdvancedSettingsDialog({ getGrid, isShow, file, columns, onClose, onApply }) {
  // Only an opening takes a fresh copy; later changes of the view's list wait for the next.
  const [tableName, setTableName] = useCopyOnOpen(isShow, undefined, () => file?.table ?? '');
  const [working, setWorking] = useCopyOnOpen(isShow, undefined, () => (columns ?? []).map((e) => ({ ...e })));

  const change = (index, field, value) =>
    setWorking((prev) => prev.map((e, i) => (i === index ? { ...e, [field]: value } : e)));

  const nameFromFirstRow = () => {
    const grid = getGrid?.();
    if (!grid || grid.isDestroyed || grid.countRows() === 0) return;
    const firstRow = grid.getDataAtRow(0);
    setWorking((prev) => namesFromFirstRow(prev, firstRow));
  };

  const apply = () => {
    // A name that cannot be a sheet's is refused with a message and the dialog stays open.
    if (onApply({ table: tableName, columns: working }) === false) return;
    onClose();
  };

  const shownCount = working.filter((e) => e.enable).length;

  return (
    <Modal
      show={isShow}
      onHide={onClose}
      size="lg"
      centered
      scrollable
      backdrop="static"
      className="advanced-settings-dialog"
    >
      <Modal.Header closeButton className="bg-light border-0">
        <Modal.Title>
          <FontAwesomeIcon icon={faGear} className="me-2 text-primary" />
          高度な設定
        </Modal.Title>
      </Modal.Header>
      <Modal.Body className="p-4" style={{ background: '#f8f9fa' }}>
        <Container fluid>
          <Row className="g-4">
            <Col lg={5}>
              <Card className="h-100 border-0 shadow-sm">
                <Card.Header className="bg-white">
                  <FontAwesomeIcon icon={faDatabase} className="me-2" />
                  テーブル設定
                </Card.Header>
                <Card.Body>
                  <Form.Label>テーブル名</Form.Label>
                  <Form.Control
                    className="border-0 shadow-sm table-name"
                    style={{ background: '#f8f9fa' }}
                    value={tableName}
                    onChange={(e) => setTableName(e.target.value)}
                  />
                  <hr />
                  <Form.Label>
                    <FontAwesomeIcon icon={faWandMagic} className="me-2 text-info" />
                    自動設定
                  </Form.Label>
                  <Button variant="outline-info" className="w-100 header-row-names" onClick={nameFromFirstRow}>
                    <FontAwesomeIcon icon={faTableColumns} className="me-2" />
                    ヘッダー行をカラム名に設定
                  </Button>
                  <small className="text-muted">最初の行をカラム名として使用します</small>
                </Card.Body>
              </Card>
            </Col>
            <Col lg={7}>
              <Card className="h-100 border-0 shadow-sm">
                <Card.Header className="bg-white d-flex justify-content-between align-items-center">
                  <span>
                    <FontAwesomeIcon icon={faTableColumns} className="me-2" />
                    カラム設定
                  </span>
                  <small className="text-muted shown-count">{`${shownCount} / ${working.length} 列表示中`}</small>
                </Card.Header>
                <Card.Body className="p-0">
                  <Row className="px-3 py-2 bg-light border-bottom small text-muted fw-semibold text-center text-nowrap g-0">
                    <Col xs={1}>表示</Col>
                    <Col xs={5}>カラム (表示)</Col>
                    <Col xs={2}>カラム (DB)</Col>
                    <Col xs={2}>数値カラム</Col>
                    <Col xs={2}>日付カラム</Col>
                  </Row>
                  <div style={{ maxHeight: 300, overflowY: 'auto' }}>
                    {working.map((entry, index) => (
                      <Row
                        key={entry.origin}
                        className="px-3 py-1 align-items-center g-0 column-line"
                        style={{ background: index % 2 === 0 ? '#ffffff' : '#f8f9fa' }}
                      >
                        <Col xs={1} className="text-center">
                          <Form.Check
                            className="column-enable"
                            checked={entry.enable}
                            onChange={(e) => change(index, 'enable', e.target.checked)}
                          />
                        </Col>
                        <Col xs={5} className="d-flex align-items-center">
                          <FontAwesomeIcon
                            icon={entry.enable ? faEye : faEyeSlash}
                            className={entry.enable ? 'text-success me-2' : 'text-muted me-2'}
                          />
                          <Form.Control
                            size="sm"
                            className="border-0 column-name"
                            style={{ background: 'transparent', fontSize: '0.9rem' }}
                            value={entry.name}
                            disabled={!entry.enable}
                            onChange={(e) => change(index, 'name', e.target.value)}
                          />
                        </Col>
                        <Col xs={2} className="small" style={selectable}>
                          {entry.origin}
                        </Col>
                        <Col xs={2} className="small" style={selectable}>
                          {realColumn(entry.origin)}
                        </Col>
                        <Col xs={2} className="small" style={selectable}>
                          {dateColumn(entry.origin)}
                        </Col>
                      </Row>
                    ))}
                  </div>
                </Card.Body>
              </Card>
            </Col>
          </Row>
        </Container>
      </Modal.Body>
      <Modal.Footer className="bg-white border-0 pt-0">
        <Button variant="outline-secondary" className="px-4" onClick={onClose}>
          キャンセル
        </Button>
        <Button variant="primary" className="px-4 apply-settings" onClick={apply}>
          <FontAwesomeIcon icon={faCheck} className="me-1" />
          適用
        </Button>
      </Modal.Footer>
    </Modal>
  );
}
