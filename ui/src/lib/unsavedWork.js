// The one record of what the user would lose, for every open sheet and for the window as a
// whole. Sheets are known by their `key`, given when the entry is added and kept by a rename,
// so that a new table name forgets nothing. Every action that would drop work asks this record
// (closeQuestion.js and sheetLosses below) instead of deciding on its own what "unsaved" means.
//
// Per sheet: `pending` batches not applied, `editing` (a cell editor holding text), `applied`
// (changes that reached the table since it was last written whole or held by a file) and
// `console` (a console statement wrote the table). For the window: `other` (a console statement
// wrote a table that is no open sheet, e.g. one it created), `consoleRunning` (a console
// statement still runs) and `exports`, oldest first: { key, path, whole, notice }.

export const emptyWork = Object.freeze({ sheets: {}, other: false, consoleRunning: false, exports: [] });

const NO_SHEET = Object.freeze({ pending: 0, editing: false, applied: false, console: false });

function withSheet(state, key, change) {
  if (!key) return state;
  const before = state.sheets[key] ?? NO_SHEET;
  const after = { ...before, ...change };
  if (Object.keys(after).every((k) => after[k] === before[k])) return state;
  return { ...state, sheets: { ...state.sheets, [key]: after } };
}

// An export ended: the first one of that path, else the oldest (an "emit-finish" names none).
function endExport(state, path) {
  if (state.exports.length === 0) return { state, done: null };
  let at = path ? state.exports.findIndex((e) => e.path === path) : -1;
  if (at < 0) at = 0;
  const done = state.exports[at];
  return { state: { ...state, exports: state.exports.filter((_, k) => k !== at) }, done };
}

export function workReducer(state, action) {
  switch (action.type) {
    case 'pending':
      return withSheet(state, action.key, { pending: Math.max(0, action.count ?? 0) });
    case 'editing':
      return withSheet(state, action.key, { editing: !!action.open });
    case 'applied':
      return withSheet(state, action.key, { applied: true });
    case 'console': {
      // `keys`: the open sheets the statement wrote; `other`: it wrote some other table too.
      let next = state;
      for (const key of action.keys ?? []) next = withSheet(next, key, { console: true });
      return action.other && !next.other ? { ...next, other: true } : next;
    }
    case 'consoleRunning':
      return state.consoleRunning === !!action.running ? state : { ...state, consoleRunning: !!action.running };
    case 'exportStarted':
      return {
        ...state,
        exports: [
          ...state.exports,
          { key: action.key, path: action.path, whole: !!action.whole, notice: action.notice ?? null },
        ],
      };
    case 'exportFinished': {
      // Written whole, the file holds everything the table held when the export began.
      const { state: next, done } = endExport(state, action.path);
      if (!done || !done.whole) return next;
      return withSheet(next, done.key, { applied: false, console: false });
    }
    case 'exportFailed':
      // A failed export leaves the sheet as unsaved as it was.
      return endExport(state, action.path).state;
    case 'removed': {
      if (!(action.key in state.sheets)) return state;
      const sheets = { ...state.sheets };
      delete sheets[action.key];
      return { ...state, sheets };
    }
    case 'keep':
      // The sheets still open: the others have nothing left to lose.
      return Object.keys(state.sheets).every((key) => action.keys.includes(key))
        ? state
        : {
            ...state,
            sheets: Object.fromEntries(Object.entries(state.sheets).filter(([key]) => action.keys.includes(key))),
          };
    case 'switched': {
      // The switch copies the whole database: the file holds every applied and console change,
      // and in memory again the file still does. Edits not applied and open editors stay.
      const sheets = Object.fromEntries(
        Object.entries(state.sheets).map(([key, sheet]) => [key, { ...sheet, applied: false, console: false }]),
      );
      return { ...state, sheets, other: false };
    }
    default:
      return state;
  }
}

// The exports still being written, of one sheet (`key`) or of all.
export function runningExports(state, key) {
  return key === undefined ? state.exports : state.exports.filter((e) => e.key === key);
}

// What dropping one sheet would lose, or null when nothing: in file mode applied and console
// changes are in the file already.
export function sheetLosses(state, key, { inFile = false } = {}) {
  const sheet = state.sheets[key] ?? NO_SHEET;
  const losses = {
    pending: sheet.pending,
    editing: sheet.editing,
    unsaved: !inFile && (sheet.applied || sheet.console),
    exporting: runningExports(state, key).length,
  };
  return losses.pending > 0 || losses.editing || losses.unsaved || losses.exporting > 0 ? losses : null;
}

// Console changes arrive by table name; the sheets are known by key.
export function consoleChange(files, tables) {
  const keys = [];
  let other = false;
  for (const table of tables ?? []) {
    const file = files.find((f) => f.table === table);
    if (file) keys.push(file.key ?? file.table);
    else other = true;
  }
  return { type: 'console', keys, other };
}
