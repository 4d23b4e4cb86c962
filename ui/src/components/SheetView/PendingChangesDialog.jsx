// Asked before anything that would drop the edits not yet applied (a page load of any kind,
// closing the sheet): apply them first, drop them, or leave everything as it is.
import { Button, Modal } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faArrowUp, faFileExport, faTrash, faTriangleExclamation } from '@fortawesome/free-solid-svg-icons';

// ask: { name, count, writing, resolve(choice) } or null; the choice is "apply", "discard" or
// "cancel". `writing`: a file is about to be written; "discard" then writes the stored values
// and leaves the edits pending.
export default function PendingChangesDialog({ ask }) {
  const choose = (choice) => ask?.resolve(choice);
  return (
    <Modal show={!!ask} onHide={() => choose('cancel')} centered backdrop="static" data-testid="pending-dialog">
      <Modal.Header closeButton className="bg-light border-0">
        <Modal.Title as="h6">
          <FontAwesomeIcon icon={faTriangleExclamation} className="me-2 text-warning" />
          反映していない変更があります
        </Modal.Title>
      </Modal.Header>
      <Modal.Body>
        <div className="fw-bold text-break">{ask?.name}</div>
        {ask?.writing ? (
          <div>
            SQLite に反映していない変更が {ask?.count ?? 0} 件あります。書き出すファイルには反映した値だけが入ります。
          </div>
        ) : (
          <div>SQLite に反映していない変更が {ask?.count ?? 0} 件あります。この操作を続けると変更は失われます。</div>
        )}
      </Modal.Body>
      <Modal.Footer className="bg-white border-0">
        <Button variant="outline-secondary" onClick={() => choose('cancel')} data-testid="pending-cancel">
          キャンセル
        </Button>
        {ask?.writing ? (
          <Button variant="outline-secondary" onClick={() => choose('discard')} data-testid="pending-stored">
            <FontAwesomeIcon icon={faFileExport} className="me-1" />
            反映済みの値を書き出す
          </Button>
        ) : (
          <Button variant="outline-danger" onClick={() => choose('discard')} data-testid="pending-discard">
            <FontAwesomeIcon icon={faTrash} className="me-1" />
            破棄して続ける
          </Button>
        )}
        <Button variant="warning" onClick={() => choose('apply')} data-testid="pending-apply">
          <FontAwesomeIcon icon={faArrowUp} className="me-1" />
          {ask?.writing ? '反映してから書き出す' : '反映して続ける'}
        </Button>
      </Modal.Footer>
    </Modal>
  );
}
