// The main window's list of open sheets, the active sheet and the error toasts, kept as one
// record so that every answer and event is applied to the latest state in one pure step:
// answers of invoke_open / invoke_create_sheet and the events "emit-open" and "emit-error"
// travel by different channels and may arrive in any order or close together.

export const initialSheetState = Object.freeze({
  files: [],
  active: '',
  // Tables whose "emit-open" came before the answer that names them.
  openedEarly: [],
  // Error toasts: { id, table, name, file, message, action }; shown until closed. `action`
  // (a key of FAILURE_LEADS) says what failed, `message` is the core's own text.
  errors: [],
  nextErrorId: 1,
  // Each entry's `key`: given when it is added and kept by a rename of its table.
  nextKey: 1,
});

// Whenever the list is not empty and the active table names none of its entries, the first
// entry becomes active: the first sheet added to an empty list is shown, later ones are not.
export function applyListRule(sheets, active) {
  if (sheets.length > 0 && !sheets.some((sheet) => sheet.table === active)) {
    return sheets[0].table;
  }
  return active;
}

// After a close: judged by the list and active table of the moment the close mark was clicked.
export function activeAfterRemoval(remaining, clickedSheets, clickedActive, table) {
  if (clickedSheets.length === 1 && clickedSheets[0].table === table) return '';
  if (clickedActive === table) return remaining.length > 0 ? remaining[0].table : '';
  return clickedActive;
}

// A rename replaces the entry in place with a new table name; the active choice follows it.
function followRename(prev, next, active) {
  if (next.some((sheet) => sheet.table === active)) return active;
  const index = prev.findIndex((sheet) => sheet.table === active);
  if (index < 0 || prev.length !== next.length) return active;
  const moved = next[index];
  if (moved && !prev.some((sheet) => sheet.table === moved.table)) return moved.table;
  return active;
}

function withSheets(state, sheets, active = state.active) {
  return { ...state, files: sheets, active: applyListRule(sheets, active) };
}

function pushError(state, error) {
  return {
    ...state,
    errors: [...state.errors, { table: '', name: '', file: '', ...error, id: state.nextErrorId }],
    nextErrorId: state.nextErrorId + 1,
  };
}

// A failed sheet keeps its failure when the "emit-open" that always follows an import arrives.
function markLoaded(sheets, table) {
  return sheets.map((sheet) =>
    sheet.table === table && sheet.status !== 'failed' ? { ...sheet, status: 'loaded' } : sheet,
  );
}

// A sheet whose import or building failed: shown as failed, with the reason, and takes no edit.
function markFailed(sheets, table, failure) {
  return sheets.map((sheet) => (sheet.table === table ? { ...sheet, status: 'failed', failure } : sheet));
}

// What a failure of background work on a table was: its own import (a sheet still loading, or
// one whose imported file the payload names) or the building of a new sheet (no file named),
// else an export of it, whose payload names the target.
function failedAction(entry, action) {
  if (action.action) return action.action;
  const named = action.path || action.file;
  // A table not (yet) in the list: an import whose answer has not come, or an export of a sheet
  // closed since; the answer of an import, when it comes, tells (the 'added' step).
  if (!entry) return undefined;
  let own;
  if (!named) own = true;
  else if (entry.path && action.path) own = action.path === entry.path;
  else own = entry.status === 'loading';
  if (!own) return 'export';
  return entry.path || entry.status === 'loading' ? 'read' : 'create';
}

export function sheetListReducer(state, action) {
  switch (action.type) {
    case 'added': {
      // An entry whose table already finished (early "emit-open") or already failed (early
      // "emit-error") must not wait for an event that has come and gone.
      const early = state.openedEarly.includes(action.table);
      const failure = state.errors.find((error) => error.table === action.table && !error.name);
      const status = failure ? 'failed' : early ? 'loaded' : action.status;
      // `path`: the file being imported, which tells its failure from a failed export.
      const entry = {
        key: `sheet-${state.nextKey}`,
        table: action.table,
        name: action.name,
        status,
        ...(action.path ? { path: action.path } : {}),
        ...(failure ? { failure: failure.message } : {}),
      };
      const next = withSheets(state, [...state.files, entry]);
      const importAction = action.path || action.status === 'loading' ? 'read' : 'create';
      return {
        ...next,
        nextKey: state.nextKey + 1,
        openedEarly: early ? state.openedEarly.filter((table) => table !== action.table) : state.openedEarly,
        errors: failure
          ? state.errors.map((error) =>
              // Named now, and known as the failure of its import.
              error.table === action.table && !error.name
                ? { ...error, name: action.name, action: error.action ?? importAction }
                : error,
            )
          : state.errors,
      };
    }
    case 'opened': {
      if (!state.files.some((sheet) => sheet.table === action.table)) {
        if (state.openedEarly.includes(action.table)) return state;
        return { ...state, openedEarly: [...state.openedEarly, action.table] };
      }
      // A new record also for an entry already loaded: the grid view reloads on it.
      return withSheets(state, markLoaded(state.files, action.table));
    }
    case 'failed': {
      const table = action.table ?? '';
      const entry = table ? state.files.find((sheet) => sheet.table === table) : undefined;
      const kind = failedAction(entry, action);
      if (entry) {
        // Only the sheet's own import (or building) ends in a failed sheet: one still loading,
        // or a new sheet, whose table is gone. A failed export leaves the entry as it is, the
        // same record: a new one would make its view load again and throw away the edits not
        // applied yet, and a sheet still importing must go on loading.
        const ends = entry.status !== 'failed' && (kind === 'read' ? entry.status === 'loading' : kind === 'create');
        const next =
          ends && !action.action ? withSheets(state, markFailed(state.files, table, action.message ?? '')) : state;
        // The payload of an import and of an export look alike; a failed export keeps its
        // target's name beside the sheet's so that the user can tell which one failed.
        return pushError(next, {
          table,
          name: entry.name,
          file: action.file ?? '',
          message: action.message,
          action: kind,
        });
      }
      return pushError(state, {
        table,
        name: action.name ?? '',
        file: action.file ?? '',
        message: action.message ?? '',
        action: kind,
      });
    }
    case 'notice':
      // A finished step the user should know of (a quick save and where it went), shown in the
      // same place as the failures.
      return pushError(state, {
        name: action.name ?? '',
        file: action.file ?? '',
        message: action.message ?? '',
        tone: 'info',
      });
    case 'dismissError':
      return { ...state, errors: state.errors.filter((error) => error.id !== action.id) };
    case 'update': {
      const sheets = typeof action.update === 'function' ? action.update(state.files) : action.update;
      if (sheets === state.files) return state;
      return withSheets(state, sheets, followRename(state.files, sheets, state.active));
    }
    case 'activate': {
      // A function chooses from the latest list (a close picks the first remaining sheet).
      const table = typeof action.table === 'function' ? action.table(state.files, state.active) : action.table;
      return { ...state, active: applyListRule(state.files, table) };
    }
    default:
      return state;
  }
}
