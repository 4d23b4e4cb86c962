// Under the overlay of a command that waits behind a statement of the SQL console: says what it
// waits for and offers the console's stop, which ends that statement.
import { Button } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faStop } from '@fortawesome/free-solid-svg-icons';

export default function ConsoleWaitNote({ onStop }) {
  return (
    <div className="mt-3 console-wait-note" data-testid="console-wait-note">
      <div className="small text-muted mb-2">SQLコンソールのクエリが終わるのを待っています</div>
      <Button variant="outline-danger" size="sm" onClick={onStop} data-testid="console-wait-stop">
        <FontAwesomeIcon icon={faStop} className="me-1" />
        停止
      </Button>
    </div>
  );
}
