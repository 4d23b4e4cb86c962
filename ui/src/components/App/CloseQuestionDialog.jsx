// Asked when the main window is to close while work would be lost with it: edits not applied,
// or (in memory) changes applied since the sheet was last exported or saved.
import { Button, Modal } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faTriangleExclamation } from '@fortawesome/free-solid-svg-icons';

// ask: { unapplied: [names], unsaved: [names] } or null.
export default function CloseQuestionDialog({ ask, onClose, onKeep }) {
  return (
    <Modal show={!!ask} onHide={onKeep} centered backdrop="static" className="close-question-dialog">
      <Modal.Header closeButton className="bg-light border-0">
        <Modal.Title as="h6">
          <FontAwesomeIcon icon={faTriangleExclamation} className="me-2 text-warning" />
          終了すると失われる作業があります
        </Modal.Title>
      </Modal.Header>
      <Modal.Body>
        {ask?.unapplied.length > 0 && (
          <div className="mb-2 close-unapplied">
            <div>SQLite に反映していない変更があるシート:</div>
            <ul className="mb-0">
              {ask.unapplied.map((name, k) => (
                <li key={k} className="text-break">
                  {name}
                </li>
              ))}
            </ul>
          </div>
        )}
        {ask?.unsaved.length > 0 && (
          <div className="mb-2 close-unsaved">
            <div>インメモリーのため、エクスポートも保存もしていない変更が失われるシート:</div>
            <ul className="mb-0">
              {ask.unsaved.map((name, k) => (
                <li key={k} className="text-break">
                  {name}
                </li>
              ))}
            </ul>
          </div>
        )}
        <div>このまま終了しますか？</div>
      </Modal.Body>
      <Modal.Footer className="bg-white border-0">
        <Button variant="primary" onClick={onKeep} data-testid="close-keep">
          作業を続ける
        </Button>
        <Button variant="outline-danger" onClick={onClose} data-testid="close-anyway">
          破棄して終了
        </Button>
      </Modal.Footer>
    </Modal>
  );
}
