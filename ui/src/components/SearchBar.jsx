// The floating search bar over the sheet grid. Its field keeps its text while the view is
// mounted, also while the bar is hidden.
import { useEffect, useRef, useState } from 'react';
import { Button, Card, Form } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faAngleLeft, faAngleRight, faXmark } from '@fortawesome/free-solid-svg-icons';

const keyframes = `
@keyframes slideUp {
  from { transform: translateX(-50%) translateY(100%); opacity: 0; }
  to { transform: translateX(-50%) translateY(0); opacity: 1; }
}`;

const box = {
  position: 'fixed',
  bottom: 80,
  left: '50%',
  transform: 'translateX(-50%)',
  width: '50%',
  minWidth: 500,
  maxWidth: 700,
  zIndex: 9999,
  animation: 'slideUp 0.2s ease-out',
};

const stepButton = { minWidth: 40, height: 32, padding: 0 };

export default function SearchBar({ isShow, onClose, onSearch, onNext, onPrev, matchCount = 0, currentMatch = 0 }) {
  const [text, setText] = useState('');
  const inputRef = useRef(null);

  // The focus goes back where it was when the bar opened (the grid, typically) once it closes.
  useEffect(() => {
    if (!isShow) return undefined;
    const before = document.activeElement;
    inputRef.current?.focus();
    return () => {
      if (before && before !== document.body && before.isConnected) before.focus();
    };
  }, [isShow]);

  if (!isShow) return null;

  const blank = text.trim() === '';
  // The keys of the field are the bar's own: the grid, which listens on the whole document,
  // must not also take Enter as "edit the selected cell".
  // The same holds for every key typed into the field while a cell is selected (the grid would
  // open its editor on that cell and type the text there); keys with Ctrl, Alt or Meta still
  // reach the window's handlers (Ctrl+F hides the bar, Ctrl+S saves).
  const onKeyDown = (event) => {
    if (!event.ctrlKey && !event.altKey && !event.metaKey) event.stopPropagation();
    if (event.key === 'Enter') {
      event.preventDefault();
      if (event.shiftKey) onPrev();
      else if (matchCount === 0) onSearch(text);
      else onNext();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      onClose();
    }
  };

  return (
    <div style={box} className="search-bar">
      <style>{keyframes}</style>
      <Card className="shadow-lg border-0" style={{ borderRadius: 12, overflow: 'hidden' }}>
        <Card.Body style={{ padding: '12px 20px', background: '#ffffff', position: 'relative' }}>
          <Button
            variant="link"
            size="sm"
            className="text-secondary text-decoration-none search-close p-1 lh-1"
            style={{ position: 'absolute', top: 0, right: 0 }}
            title="閉じる (Esc)"
            onClick={onClose}
          >
            <FontAwesomeIcon icon={faXmark} />
          </Button>
          {/* The line stops short of the close mark in the corner, so the count never lies under it. */}
          <div
            className="d-flex align-items-center text-nowrap"
            style={{ gap: 8, flexWrap: 'nowrap', paddingRight: 8 }}
          >
            <Button
              variant="outline-secondary"
              size="sm"
              style={stepButton}
              title="前へ (Shift+Enter)"
              disabled={matchCount === 0}
              onClick={onPrev}
              className="search-prev"
            >
              <FontAwesomeIcon icon={faAngleLeft} className="text-dark" />
            </Button>
            <div style={{ position: 'relative', flex: '1 1 auto', minWidth: 150 }}>
              <Form.Control
                ref={inputRef}
                className="search-input"
                placeholder="検索..."
                value={text}
                onChange={(e) => setText(e.target.value)}
                onKeyDown={onKeyDown}
                style={{ fontSize: 13, height: 32, paddingRight: text ? 30 : 12 }}
              />
              {text && (
                <Button
                  variant="link"
                  size="sm"
                  title="クリア"
                  className="search-clear p-0"
                  style={{ position: 'absolute', right: 8, top: '50%', transform: 'translateY(-50%)' }}
                  onClick={() => setText('')}
                >
                  <FontAwesomeIcon icon={faXmark} size="sm" />
                </Button>
              )}
            </div>
            <Button
              variant="outline-primary"
              size="sm"
              style={{ height: 32, padding: '0 16px', whiteSpace: 'nowrap' }}
              title="検索"
              disabled={blank}
              onClick={() => onSearch(text)}
              className="search-run"
            >
              検索
            </Button>
            <Button
              variant="outline-secondary"
              size="sm"
              style={stepButton}
              title="次へ (Enter)"
              disabled={matchCount === 0}
              onClick={onNext}
              className="search-next"
            >
              <FontAwesomeIcon icon={faAngleRight} className="text-dark" />
            </Button>
            <div style={{ width: 80, textAlign: 'right' }} className="search-count">
              {text && <small className="text-muted">{matchCount > 0 ? `${currentMatch}/${matchCount}` : '0件'}</small>}
            </div>
          </div>
        </Card.Body>
      </Card>
    </div>
  );
}
