import { useEffect, useRef } from 'react';
import { Button, Card, Col, Container, Row } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faChartBar, faFileExcel, faMagnifyingGlass, faUpload, faWandMagic } from '@fortawesome/free-solid-svg-icons';

const BACKGROUNDS = {
  dark: 'linear-gradient(135deg, #1a1a2e 0%, #16213e 50%, #0f3460 100%)',
  light: 'linear-gradient(135deg, #667eea 0%, #764ba2 100%)',
};

const FEATURES = [
  { icon: faMagnifyingGlass, heading: '高速検索', text: '大量のデータからも瞬時に検索' },
  { icon: faWandMagic, heading: '直感的操作', text: 'シンプルで使いやすいインターフェース' },
  { icon: faChartBar, heading: 'データ分析', text: 'SQLクエリでの高度な分析が可能' },
];

function StartCard({ dark, icon, iconColor, heading, text, action, extraStyle }) {
  return (
    <Col md={4} className="mb-3">
      <Card
        className="border-0 shadow-lg text-center h-100 start-card"
        style={{
          minHeight: 220,
          background: dark ? 'rgba(255,255,255,0.1)' : 'rgba(255,255,255,0.95)',
          backdropFilter: 'blur(10px)',
          WebkitBackdropFilter: 'blur(10px)',
          ...extraStyle,
        }}
      >
        <Card.Body className="d-flex flex-column align-items-center justify-content-center">
          <FontAwesomeIcon icon={icon} size="2x" className={dark ? 'text-white mb-3' : `text-${iconColor} mb-3`} />
          <Card.Title className={dark ? 'text-white' : 'text-dark'}>{heading}</Card.Title>
          <Card.Text
            className={dark ? 'small' : 'small text-muted'}
            style={dark ? { color: 'rgba(255,255,255,0.5)' } : undefined}
          >
            {text}
          </Card.Text>
          {action ?? <div style={{ height: 45 }} />}
        </Card.Body>
      </Card>
    </Col>
  );
}

// The keys that scroll a page, and how far each scrolls a box of the given height.
const SCROLL_KEYS = {
  ArrowDown: () => 40,
  ArrowUp: () => -40,
  PageDown: (h) => h * 0.9,
  PageUp: (h) => -h * 0.9,
  ' ': (h) => h * 0.9,
  Home: () => -Infinity,
  End: () => Infinity,
};

// The page itself never scrolls, so the keys that would scroll it scroll the screen's own box
// while no control has the focus (a focused button or field keeps its keys).
function useKeyScroll(ref) {
  useEffect(() => {
    const onKeyDown = (event) => {
      const box = ref.current;
      const step = SCROLL_KEYS[event.key];
      if (!box || !step || event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey) return;
      const target = event.target;
      if (target !== document.body && target !== document.documentElement && target !== box) return;
      const by = step(box.clientHeight) * (event.key === ' ' && event.shiftKey ? -1 : 1);
      event.preventDefault();
      box.scrollTop = Number.isFinite(by) ? box.scrollTop + by : by > 0 ? box.scrollHeight : 0;
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [ref]);
}

// Shown while no sheet is open; the only view drawn in the system's light or dark colours.
export default function StartScreen({ theme, onOpenFile, onNewSheet }) {
  const dark = theme === 'dark';
  const boxRef = useRef(null);
  useKeyScroll(boxRef);
  // The page itself never scrolls. On a window lower than the screen's content (the smallest
  // window is 480px high) the screen scrolls in its own box; the content is centred by its
  // auto margins, which keep its top reachable when it does not fit.
  return (
    <Container
      ref={boxRef}
      fluid
      className="start-screen d-flex align-items-center"
      data-bs-theme={theme}
      style={{
        minHeight: '100vh',
        height: '100vh',
        overflowY: 'auto',
        paddingTop: '1.5rem',
        paddingBottom: '1.5rem',
        background: dark ? BACKGROUNDS.dark : BACKGROUNDS.light,
      }}
    >
      <Row className="w-100 justify-content-center mx-0 my-auto">
        <Col lg={10} xl={8}>
          <div className="text-center mb-4">
            <FontAwesomeIcon icon={faFileExcel} size="3x" className="text-white mb-3" style={{ opacity: 0.9 }} />
            <h1 className="display-4 fw-bold text-white">Gridlark</h1>
            <p className="text-white" style={{ opacity: 0.9, fontSize: '1.1rem' }}>
              CSVファイルを簡単に操作できる「現実的CSVエディタ」ツール
            </p>
          </div>
          <Row className="mb-4">
            <StartCard
              dark={dark}
              icon={faUpload}
              iconColor="primary"
              heading="ファイルを選択"
              text="ボタンをクリックしてCSVファイルを選択"
              action={
                <Button variant="outline-primary" size="sm" onClick={onOpenFile} className="open-file-button">
                  <FontAwesomeIcon icon={faUpload} className="me-1" />
                  ファイルを開く
                </Button>
              }
            />
            <StartCard
              dark={dark}
              icon={faFileExcel}
              iconColor="success"
              heading="ドラッグ&ドロップ"
              text="CSVファイルをここにドラッグ&ドロップ"
              extraStyle={{ border: '2px dashed #6c757d', cursor: 'pointer' }}
            />
            <StartCard
              dark={dark}
              icon={faFileExcel}
              iconColor="info"
              heading="新規CSV作成"
              text="空の新しいCSVシートを作成"
              action={
                <Button variant="outline-info" size="sm" onClick={onNewSheet} className="new-sheet-button">
                  <FontAwesomeIcon icon={faFileExcel} className="me-1" />
                  新規作成
                </Button>
              }
            />
          </Row>
          <Row className="text-center text-white">
            {FEATURES.map((feature) => (
              <Col sm={4} key={feature.heading} className="mb-2 start-feature">
                <FontAwesomeIcon icon={feature.icon} size="2x" className="mb-2" style={{ opacity: 0.8 }} />
                <h6 className="text-white">{feature.heading}</h6>
                <p style={{ fontSize: '0.75rem', color: 'rgba(255,255,255,0.5)' }}>{feature.text}</p>
              </Col>
            ))}
          </Row>
        </Col>
      </Row>
    </Container>
  );
}
