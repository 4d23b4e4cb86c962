import { useCallback, useEffect, useLayoutEffect, useReducer, useRef, useState } from 'react';
import Badge from 'react-bootstrap/Badge';
import Tab from 'react-bootstrap/Tab';
import Tabs from 'react-bootstrap/Tabs';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import Button from 'react-bootstrap/Button';
import { faCode, faStop, faTable, faTriangleExclamation } from '@fortawesome/free-solid-svg-icons';
import { invoke, invokeText } from '../../client/index.js';
import { parseAnswerText } from '../../lib/answerRows.js';
import { installKeyPolicy } from '../../lib/keyPolicy.js';
import { isRunShortcut } from '../../lib/shortcuts.js';
import { revealTab } from '../../lib/tabStrip.js';
import {
  EDITOR_TAB,
  ERROR_TAB,
  consoleReducer,
  initialConsoleState,
  isRunnable,
  rowCount,
  runConsoleQuery,
  stopConsoleQuery,
  tabIndexFromKey,
  tabKey,
} from '../../lib/consoleState.js';
import { tellMainWindow } from '../../lib/consoleNews.js';
import ConsoleHeader from './ConsoleHeader.jsx';
import LoadingOverlay from '../LoadingOverlay.jsx';
import ResultError from './ResultError.jsx';
import ResultPane from './ResultPane.jsx';
import SqlEditorPane from './SqlEditorPane.jsx';

const pageStyle = { height: '100vh', background: '#f8f9fa' };
const tabsBlockStyle = { height: 'calc(100vh - 80px)' };
const TABS_ID = 'sql-editor-tabs';
const tabStripStyle = {
  overflowX: 'auto',
  overflowY: 'hidden',
  flexWrap: 'nowrap',
  background: '#f8f9fa',
  borderBottom: '1px solid #dee2e6',
};
const titleStyle = { fontSize: '0.875rem' };
const titleBadgeStyle = { fontSize: '0.75rem' };

// An answer's rows are parsed as the grid reads them, not all before it is drawn.
const readAnswerAsShown = (command, args) => invokeText(command, args).then(parseAnswerText);

// The SQL console window: one editor and one tab per answer since the window opened. It shares
// nothing with the main window and reaches the database only through the console command.
export default function SqlConsole() {
  const [queryText, setQueryText] = useState('');
  // The editor's own Ctrl+Enter binding is made once when it mounts; it reads the text here.
  const queryRef = useRef('');
  const [state, dispatch] = useReducer(consoleReducer, initialConsoleState);
  const [running, setRunning] = useState(false);

  // Stable, so that the editor's binding and the window's key handler always run the same
  // function. A second run may start while one is under way (Ctrl+Enter is not blocked by
  // `running`): each answer is appended when it arrives.
  // The main window hears whether any statement of this console still runs.
  const underWayRef = useRef(0);
  const runQuery = useCallback((text) => {
    return runConsoleQuery(text, {
      invoke: readAnswerAsShown,
      now: () => Date.now(),
      onStart: () => {
        setRunning(true);
        underWayRef.current += 1;
        tellMainWindow({ type: 'running', running: true });
      },
      onAnswer: (answer, elapsedMs) => dispatch({ type: 'answer', answer, elapsedMs }),
      onChanged: (tables) => tellMainWindow({ type: 'changed', tables }),
      onFailure: (message) => dispatch({ type: 'failed', message }),
      onSettled: () => {
        setRunning(false);
        underWayRef.current = Math.max(0, underWayRef.current - 1);
        if (underWayRef.current === 0) tellMainWindow({ type: 'running', running: false });
      },
      log: (...args) => console.error(...args),
    });
  }, []);

  const runLatest = useCallback(() => runQuery(queryRef.current), [runQuery]);

  // Closing this window ends its statements.
  useEffect(() => {
    const gone = () => {
      if (underWayRef.current > 0) tellMainWindow({ type: 'running', running: false });
    };
    window.addEventListener('pagehide', gone);
    return () => window.removeEventListener('pagehide', gone);
  }, []);

  const stopQuery = useCallback(() => stopConsoleQuery({ invoke, log: (...args) => console.error(...args) }), []);

  const changeText = useCallback((text) => {
    queryRef.current = text;
    setQueryText(text);
  }, []);

  useEffect(() => {
    const removePolicy = installKeyPolicy(window);
    const onKeyDown = (event) => {
      if (isRunShortcut(event)) {
        event.preventDefault();
        runLatest();
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => {
      window.removeEventListener('keydown', onKeyDown);
      removePolicy();
    };
  }, [runLatest]);

  // The tab made active (a new answer's, the error's, or one picked) is scrolled into the strip
  // before the window is drawn: answers are added at the end, beyond the strip's edge once a
  // few are there.
  const { activeTab } = state;
  useLayoutEffect(() => {
    // The tab buttons' ids are made by the tab set from its own id and each tab's key.
    revealTab(document.getElementById(TABS_ID), document.getElementById(`${TABS_ID}-tab-${tabKey(activeTab)}`));
  }, [activeTab, state.results.length]);

  const copyQuery = () => {
    // The outcome is neither awaited nor reported.
    navigator.clipboard?.writeText(queryRef.current).catch(() => {});
  };

  const editorTitle = (
    <span style={titleStyle}>
      <FontAwesomeIcon icon={faCode} className="me-1" />
      SQLエディタ
      {isRunnable(queryText) && (
        <Badge bg="primary" className="ms-1" style={titleBadgeStyle}>
          編集中
        </Badge>
      )}
    </span>
  );

  return (
    <div style={pageStyle}>
      <ConsoleHeader
        elapsedMs={state.elapsedMs}
        resultCount={state.results.length}
        running={running}
        canRun={isRunnable(queryText)}
        onRun={() => runQuery(queryText)}
        onCopy={copyQuery}
        onClear={() => dispatch({ type: 'clear' })}
      />
      <div style={tabsBlockStyle}>
        <Tabs
          id={TABS_ID}
          variant="pills"
          className="nav-tabs px-2 pt-2"
          style={tabStripStyle}
          activeKey={tabKey(state.activeTab)}
          onSelect={(key) => dispatch({ type: 'select', index: tabIndexFromKey(key) })}
          mountOnEnter
          unmountOnExit
          transition={false}
        >
          <Tab eventKey={tabKey(EDITOR_TAB)} title={editorTitle}>
            <SqlEditorPane queryText={queryText} onChange={changeText} onRunShortcut={runLatest} />
          </Tab>
          {state.results.map((answer, index) => (
            <Tab
              key={tabKey(index)}
              eventKey={tabKey(index)}
              title={
                <span style={titleStyle}>
                  <FontAwesomeIcon icon={faTable} className="me-1" />
                  結果 #{index + 1}
                  <Badge bg="info" className="ms-1" style={titleBadgeStyle}>
                    {rowCount(answer)}行
                  </Badge>
                </span>
              }
            >
              <ResultPane answer={answer} index={index} />
            </Tab>
          ))}
          {state.failure !== null && (
            <Tab
              eventKey={tabKey(ERROR_TAB)}
              title={
                <span style={titleStyle} className="text-danger" data-testid="error-tab">
                  <FontAwesomeIcon icon={faTriangleExclamation} className="me-1" />
                  エラー
                </span>
              }
            >
              <ResultError message={state.failure} />
            </Tab>
          )}
        </Tabs>
      </div>
      {running && (
        <LoadingOverlay>
          <Button variant="outline-danger" size="sm" className="mt-3" onClick={stopQuery} data-testid="stop-button">
            <FontAwesomeIcon icon={faStop} className="me-1" />
            停止
          </Button>
        </LoadingOverlay>
      )}
    </div>
  );
}
