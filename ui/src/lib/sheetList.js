// The main window's list of open sheets, the active sheet and the error toasts, kept as one
// record so that every answer and event is applied to the latest state in one pure step:
// answers of invoke_open / invoke_create_sheet and the events "emit-open" and "emit-error"
// travel by different channels and may arrive in any order or close together.

export const initialSheetState = Object.freeze({
  files: [],
  active: '',
  // Tables whose "emit-open" came before the answer that names them.
  openedEarly: [],
  // Error toasts: { id, table, name, file, message }; shown until closed.
  errors: [],
  nextErrorId: 1,
});

// Whenever the list is not empty and the active table names none of its entries, the first
// entry becomes active: the first sheet added to an empty list is shown, later ones are not.
export function applyListRule(files, active) {
  if (files.length > 0 && !files.some((file) => file.table === active)) {
    return files[0].table;
  }
  return active;
}

// After a close: judged by the list and active table of the moment the close mark was clicked.
export function activeAfterRemoval(remaining, clickedFiles, clickedActive, table) {
  if (clickedFiles.length === 1 && clickedFiles[0].table === table) return '';
  if (clickedActive === table) return remaining.length > 0 ? remaining[0].table : '';
  return clickedActive;
}

// A rename replaces the entry in place with a new table name; the active choice follows it.
function followRename(prev, next, active) {
  if (next.some((file) => file.table === active)) return active;
  const index = prev.findIndex((file) => file.table === active);
  if (index < 0 || prev.length !== next.length) return active;
  const moved = next[index];
  if (moved && !prev.some((file) => file.table === moved.table)) return moved.table;
  return active;
}

function withFiles(state, files, active = state.active) {
  return { ...state, files, active: applyListRule(files, active) };
}

function pushError(state, error) {
  return {
    ...state,
    errors: [...state.errors, { table: '', name: '', file: '', ...error, id: state.nextErrorId }],
    nextErrorId: state.nextErrorId + 1,
  };
}

function markLoaded(files, table) {
  return files.map((file) => (file.table === table ? { ...file, status: 'loaded' } : file));
}

export function sheetListReducer(state, action) {
  switch (action.type) {
    case 'added': {
      // An entry whose table already finished (early "emit-open") or already failed (early
      // "emit-error") must not wait for an event that has come and gone.
      const early = state.openedEarly.includes(action.table);
      const failed = state.errors.some((error) => error.table === action.table && !error.name);
      const status = early || failed ? 'loaded' : action.status;
      // `path`: the file being imported, which tells its failure from a failed export.
      const entry = { table: action.table, name: action.name, status, ...(action.path ? { path: action.path } : {}) };
      const next = withFiles(state, [...state.files, entry]);
      return {
        ...next,
        openedEarly: early
          ? state.openedEarly.filter((table) => table !== action.table)
          : state.openedEarly,
        errors: failed
          ? state.errors.map((error) =>
              error.table === action.table && !error.name ? { ...error, name: action.name } : error,
            )
          : state.errors,
      };
    }
    case 'opened': {
      if (!state.files.some((file) => file.table === action.table)) {
        if (state.openedEarly.includes(action.table)) return state;
        return { ...state, openedEarly: [...state.openedEarly, action.table] };
      }
      // A new record also for an entry already loaded: the grid view reloads on it.
      return withFiles(state, markLoaded(state.files, action.table));
    }
    case 'failed': {
      const table = action.table ?? '';
      const entry = table ? state.files.find((file) => file.table === table) : undefined;
      if (entry) {
        // Only a sheet still loading ends here, and only by the failure of its own import (the
        // payload names the imported file, or none for a new sheet). A failed export leaves the
        // entry as it is, the same record: a new one would make its view load again and throw
        // away the edits not applied yet, and a sheet still importing must go on loading.
        const ownFailure = !action.path || !entry.path || action.path === entry.path;
        const next = entry.status === 'loading' && ownFailure ? withFiles(state, markLoaded(state.files, table)) : state;
        // The payload of an import and of an export look alike; a failed export keeps its
        // target's name beside the sheet's so that the user can tell which one failed.
        return pushError(next, { table, name: entry.name, file: action.file ?? '', message: action.message });
      }
      return pushError(state, {
        table,
        name: action.name ?? '',
        file: action.file ?? '',
        message: action.message ?? '',
      });
    }
    case 'notice':
      // A finished step the user should know of (a quick save and where it went), shown in the
      // same place as the failures.
      return pushError(state, { name: action.name ?? '', file: action.file ?? '', message: action.message ?? '', tone: 'info' });
    case 'dismissError':
      return { ...state, errors: state.errors.filter((error) => error.id !== action.id) };
    case 'update': {
      const files = typeof action.update === 'function' ? action.update(state.files) : action.update;
      if (files === state.files) return state;
      return withFiles(state, files, followRename(state.files, files, state.active));
    }
    case 'activate': {
      // A function chooses from the latest list (a close picks the first remaining sheet).
      const table =
        typeof action.table === 'function' ? action.table(state.files, state.active) : action.table;
      return { ...state, active: applyListRule(state.files, table) };
    }
    default:
      return state;
  }
}
