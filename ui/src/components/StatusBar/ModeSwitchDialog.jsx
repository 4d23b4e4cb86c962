import { Alert, Badge, Button, Card, Col, Modal, Row } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import {
  faArrowRight,
  faCheck,
  faDatabase,
  faGaugeHigh,
  faHardDrive,
  faMemory,
  faRightLeft,
  faRocket,
  faTriangleExclamation,
} from '@fortawesome/free-solid-svg-icons';

const MODES = {
  file: {
    icon: faHardDrive,
    color: 'info',
    name: 'ファイルベース',
    speedColor: 'warning',
    speed: 'やや遅い（ディスクアクセス）',
    capacityColor: 'success',
    capacity: '大容量（ストレージ容量まで）',
  },
  memory: {
    icon: faMemory,
    color: 'success',
    name: 'インメモリー',
    speedColor: 'success',
    speed: '高速（メモリアクセス）',
    capacityColor: 'warning',
    capacity: '制限あり（メモリ容量まで）',
  },
};

function ModeBlock({ mode }) {
  return (
    <div className="mode-block">
      <div className="text-center mb-3">
        <FontAwesomeIcon icon={mode.icon} size="3x" className={`text-${mode.color}`} />
        <h5 className="mt-2 mode-name">{mode.name}</h5>
      </div>
      <div className="mb-2">
        <div className="fw-bold">
          <FontAwesomeIcon icon={faGaugeHigh} size="sm" className={`text-${mode.speedColor} me-2`} />
          処理速度
        </div>
        <div className="ms-4">{mode.speed}</div>
      </div>
      <div>
        <div className="fw-bold">
          <FontAwesomeIcon icon={faDatabase} size="sm" className={`text-${mode.capacityColor} me-2`} />
          扱えるデータ量
        </div>
        <div className="ms-4">{mode.capacity}</div>
      </div>
    </div>
  );
}

// The target is always the other mode; onApply gets true for the file, false for memory.
export default function ModeSwitchDialog({ isShow, onClose, onApply, isInFileBase }) {
  const current = isInFileBase ? MODES.file : MODES.memory;
  const target = isInFileBase ? MODES.memory : MODES.file;
  const apply = () => {
    onApply(!isInFileBase);
    onClose();
  };
  return (
    <Modal
      show={isShow}
      onHide={onClose}
      centered
      scrollable
      size="lg"
      backdrop="static"
      className="mode-switch-dialog"
    >
      <Modal.Header closeButton className="bg-light border-0">
        <Modal.Title>
          <FontAwesomeIcon icon={faRightLeft} className="text-primary me-2" />
          動作モード切り替え
        </Modal.Title>
      </Modal.Header>
      <Modal.Body style={{ background: '#f8f9fa' }}>
        <Row className="align-items-center mb-3">
          <Col xs={5}>
            <Card className="border-primary current-mode-card" style={{ borderWidth: 2 }}>
              <Card.Header className="bg-primary text-white d-flex justify-content-between align-items-center">
                <span>
                  <FontAwesomeIcon icon={current.icon} className="me-2" />
                  現在のモード
                </span>
                <Badge bg="light" text="dark">
                  <FontAwesomeIcon icon={faCheck} className="me-1" />
                  使用中
                </Badge>
              </Card.Header>
              <Card.Body className="bg-white">
                <ModeBlock mode={current} />
              </Card.Body>
            </Card>
          </Col>
          <Col xs={2} className="text-center">
            <FontAwesomeIcon icon={faArrowRight} size="2x" className="text-primary" />
            <div className="small text-muted">切り替え</div>
          </Col>
          <Col xs={5}>
            <Card className="border-success target-mode-card" style={{ borderWidth: 2 }}>
              <Card.Header className="bg-success text-white d-flex justify-content-between align-items-center">
                <span>
                  <FontAwesomeIcon icon={target.icon} className="me-2" />
                  切り替え先
                </span>
                <Badge bg="light" text="dark">
                  <FontAwesomeIcon icon={faRocket} className="me-1" />
                  新しく
                </Badge>
              </Card.Header>
              <Card.Body className="bg-white">
                <ModeBlock mode={target} />
              </Card.Body>
            </Card>
          </Col>
        </Row>
        <Card className="border-0 shadow-sm mb-3">
          <Card.Body>
            <h6 className="text-muted small">📋 推奨用途</h6>
            <Row>
              <Col>
                <Badge bg="info" className="mb-2">
                  <FontAwesomeIcon icon={faMemory} className="me-1" />
                  インメモリー
                </Badge>
                <ul className="small mb-0">
                  <li>小〜中規模のCSVファイル</li>
                  <li>頻繁なデータ操作・分析</li>
                  <li>リアルタイム性が重要</li>
                </ul>
              </Col>
              <Col>
                <Badge bg="info" className="mb-2">
                  <FontAwesomeIcon icon={faHardDrive} className="me-1" />
                  ファイルベース
                </Badge>
                <ul className="small mb-0">
                  <li>大容量のCSVファイル</li>
                  <li>メモリ使用量を抑制</li>
                  <li>安定性を重視</li>
                </ul>
              </Col>
            </Row>
          </Card.Body>
        </Card>
        <Alert variant="warning" className="mb-0">
          <FontAwesomeIcon icon={faTriangleExclamation} className="me-2" />
          <strong>重要:</strong>
          {
            ' モード切り替えには時間がかかる場合があります。 大容量データの場合は特に処理時間が長くなる可能性があります。'
          }
        </Alert>
      </Modal.Body>
      <Modal.Footer className="bg-white border-0">
        <Button variant="outline-secondary" onClick={onClose}>
          キャンセル
        </Button>
        <Button variant="success" onClick={apply} className="mode-switch-apply">
          <FontAwesomeIcon icon={faRightLeft} className="me-2" />
          {`${target.name}に切り替え`}
        </Button>
      </Modal.Footer>
    </Modal>
  );
}
