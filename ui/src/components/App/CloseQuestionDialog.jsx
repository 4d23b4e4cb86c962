// Asked when the main window, or one sheet's tab, is to close while work would be lost with
// it: edits not applied, changes (applied or made in the console) that live only in memory,
// exports still being written, a console statement still running.
import { Button, Modal } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faTriangleExclamation } from '@fortawesome/free-solid-svg-icons';

function NameList({ className, lead, names }) {
  if (!names?.length) return null;
  return (
    <div className={`mb-2 ${className}`}>
      <div>{lead}</div>
      <ul className="mb-0">
        {names.map((name, k) => (
          <li key={k} className="text-break">
            {name || '（閉じたシート）'}
          </li>
        ))}
      </ul>
    </div>
  );
}

// ask: { sheet?, unapplied, unsaved, exporting, consoleRunning, consoleOther } or null; `sheet`
// set means one tab is closing, not the window. onWait, given only while exports run, closes
// once they are written; onClose closes at once (a running export is stopped and its temporary
// file removed).
export default function CloseQuestionDialog({ ask, onClose, onKeep, onWait }) {
  const tab = !!ask?.sheet;
  const exporting = ask?.exporting?.length > 0;
  return (
    <Modal show={!!ask} onHide={onKeep} centered backdrop="static" className="close-question-dialog">
      <Modal.Header closeButton className="bg-light border-0">
        <Modal.Title as="h6">
          <FontAwesomeIcon icon={faTriangleExclamation} className="me-2 text-warning" />
          {tab ? '閉じると失われる作業があります' : '終了すると失われる作業があります'}
        </Modal.Title>
      </Modal.Header>
      <Modal.Body>
        <NameList className="close-unapplied" lead="SQLite に反映していない変更があるシート:" names={ask?.unapplied} />
        <NameList
          className="close-unsaved"
          lead="インメモリーのため、エクスポートも保存もしていない変更が失われるシート:"
          names={ask?.unsaved}
        />
        <NameList
          className="close-exporting"
          lead="書き出し中のエクスポートがあるシート（終了すると書き出しは中止され、一時ファイルは削除されます）:"
          names={ask?.exporting}
        />
        {ask?.consoleRunning && <div className="mb-2 close-console-running">SQLコンソールで実行中の文があります。</div>}
        {ask?.consoleOther && (
          <div className="mb-2 close-console-other">
            インメモリーのため、SQLコンソールで変更したシート以外のテーブルが失われます。
          </div>
        )}
        <div>{tab ? 'このシートを閉じますか？' : 'このまま終了しますか？'}</div>
      </Modal.Body>
      <Modal.Footer className="bg-white border-0">
        <Button variant="primary" onClick={onKeep} data-testid="close-keep">
          作業を続ける
        </Button>
        {exporting && onWait && (
          <Button variant="outline-primary" onClick={onWait} data-testid="close-wait">
            書き出しを待って終了
          </Button>
        )}
        <Button variant="outline-danger" onClick={onClose} data-testid="close-anyway">
          {tab ? '破棄して閉じる' : exporting ? '中止して終了' : '破棄して終了'}
        </Button>
      </Modal.Footer>
    </Modal>
  );
}
