// The SQL console's own state and the rules of its runs, kept free of React and of the native
// channel so that they can be checked on their own. The console keeps every answer since the
// window opened; nothing is stored elsewhere, so a new window starts from `initialConsoleState`.

// activeTab -1 selects the editor tab; k (from 0) the tab of the k-th answer; -2 the tab of the
// last failure.
export const EDITOR_TAB = -1;
export const ERROR_TAB = -2;

// `failure`: the error text of the last run when it failed after the last answer, else null. A
// failed run must show: the answers of earlier runs would otherwise read as its result.
export const initialConsoleState = Object.freeze({
  results: [],
  activeTab: EDITOR_TAB,
  elapsedMs: 0,
  failure: null,
});

// A text that is empty after trimming blanks is never sent: the native side would answer it
// with an API-misuse error, and the run button stays disabled for it.
export function isRunnable(text) {
  return typeof text === 'string' && text.trim() !== '';
}

// Tab keys: "tab--1" for the editor, "tab--2" for the failure, "tab-<k>" for answer k.
export function tabKey(index) {
  return `tab-${index}`;
}

// The inverse of `tabKey`; any key that is not one of ours selects the editor, so that a stray
// key can never leave the tabs with nothing selected.
export function tabIndexFromKey(key) {
  const match = /^tab-(-1|-2|\d+)$/.exec(String(key));
  return match ? Number(match[1]) : EDITOR_TAB;
}

// An answer is an array of rows, each an array of texts, without a header row.
export function rowCount(answer) {
  return Array.isArray(answer) ? answer.length : 0;
}

// The column count is read from the first row; an answer without rows counts 0 columns.
export function columnCount(answer) {
  return Array.isArray(answer) && Array.isArray(answer[0]) ? answer[0].length : 0;
}

// Changes of the console's state. Every change is computed from the latest state, so two runs
// whose answers arrive close together are both kept, each in the order it arrived.
export function consoleReducer(state, action) {
  switch (action.type) {
    case 'answer': {
      const results = [...state.results, action.answer];
      return { results, activeTab: results.length - 1, elapsedMs: action.elapsedMs, failure: null };
    }
    case 'failed':
      return { ...state, activeTab: ERROR_TAB, failure: String(action.message ?? '') };
    case 'clear':
      return initialConsoleState;
    case 'select':
      return { ...state, activeTab: action.index };
    default:
      return state;
  }
}

// Asks the native side to stop the queries under way. The stop does not wait its turn behind
// them; each stopped query then rejects with "interrupted", which its run shows like any
// failure. Resolves once asked; never rejects.
export async function stopConsoleQuery({ invoke, log }) {
  try {
    await invoke('invoke_query_console_stop');
  } catch (error) {
    log('クエリ停止エラー:', error);
  }
}

// One run of `text`: sends it unchanged (not trimmed), reports the answer with the time it took
// and, through onChanged(tables), the tables that the statement wrote (the native side names
// them), and always reports when the call has settled. A rejection adds no answer; its text goes to
// the web view's console and to onFailure. Resolves once the call has settled; never rejects.
export async function runConsoleQuery(text, { invoke, now, onStart, onAnswer, onChanged, onFailure, onSettled, log }) {
  if (!isRunnable(text)) {
    return;
  }
  onStart();
  const t0 = now();
  try {
    const answer = await invoke('invoke_query_console', { query: text, withChanges: true });
    const rows = Array.isArray(answer) ? answer : (answer?.rows ?? []);
    onAnswer(rows, Math.max(0, Math.round(now() - t0)));
    const changed = Array.isArray(answer) ? [] : (answer?.changedTables ?? []);
    if (changed.length > 0) onChanged?.(changed);
  } catch (error) {
    log('クエリ実行エラー:', error);
    onFailure?.(String(error?.message ?? error));
  } finally {
    onSettled();
  }
}
