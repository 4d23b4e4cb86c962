import Card from 'react-bootstrap/Card';
import Editor from '@monaco-editor/react';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faCode } from '@fortawesome/free-solid-svg-icons';
import '../../lib/consoleMonaco.js';
import { isRunnable } from '../../lib/consoleState.js';

const editorOptions = {
  minimap: { enabled: false },
  wordWrap: 'on',
  contextmenu: false,
  fontSize: 14,
  lineNumbers: 'on',
  folding: true,
  automaticLayout: true,
};

// The hint lets clicks through, so that a click on it still places the cursor in the editor.
const hintStyle = {
  position: 'absolute',
  inset: 0,
  display: 'flex',
  flexDirection: 'column',
  alignItems: 'center',
  justifyContent: 'center',
  pointerEvents: 'none',
};

// The content of the editor tab. `onRunShortcut` is called by the editor's own Ctrl+Enter
// binding; the editor then stops the key press, so the window's handler does not run it again.
export default function SqlEditorPane({ queryText, onChange, onRunShortcut }) {
  const handleMount = (editor, monaco) => {
    editor.addCommand(monaco.KeyMod.CtrlCmd | monaco.KeyCode.Enter, () => onRunShortcut());
  };

  return (
    <Card className="border-0 h-100">
      <Card.Body className="p-0 position-relative">
        <Editor
          height="calc(100vh - 100px)"
          language="sql"
          value={queryText}
          options={editorOptions}
          onChange={(value) => {
            if (value !== undefined) onChange(value);
          }}
          onMount={handleMount}
        />
        {!isRunnable(queryText) && (
          <div style={hintStyle} className="text-muted" data-testid="editor-hint">
            <FontAwesomeIcon icon={faCode} size="3x" style={{ opacity: 0.25 }} />
            <h6 className="mt-3">SQLクエリを入力してください</h6>
            <small>Ctrl+Enter で実行できます</small>
          </div>
        )}
      </Card.Body>
    </Card>
  );
}
