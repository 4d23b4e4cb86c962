// Column settings of a sheet: one entry per text column, in display order. Lists and entries
// are replaced, never changed in place, so React state and the cache never share a mutation.
import { letterName } from './letterName.js';

export const DEFAULT_COLUMN_WIDTH = 150;
const FIXED_COLUMNS = new Set(['id', 'ordinal', 'ordinal_id', 'deleted_at']);

export function shownColumns(list) {
  return list.filter((e) => e.enable);
}

function reindex(list) {
  return list.map((e, index) => (e.index === index ? e : { ...e, index }));
}

// A description load: every described column gets its letter name back and is shown again;
// its place, width, sort and filters stay. New columns are appended. `keepNames` keeps the
// names and shown flags as well (the first description of a table that was just renamed, whose
// settings were applied together with the new name).
export function mergeDescription(list, columns, { keepNames = false } = {}) {
  const next = [...list];
  columns
    .filter((c) => !FIXED_COLUMNS.has(c))
    .forEach((origin, p) => {
      const i = next.findIndex((e) => e.origin === origin);
      if (i >= 0 && keepNames) return;
      if (i >= 0) next[i] = { ...next[i], name: letterName(p), enable: true };
      else next.push({ origin, name: letterName(p), index: next.length, enable: true, width: DEFAULT_COLUMN_WIDTH });
    });
  return next;
}

// A drag of the shown columns at the grid positions `moved` before grid position `target`
// (the column count for "after the last"). Hidden entries keep their places among the others:
// only the moved entries leave the list and come back in front of the entry that stood at the
// target, which is the Part of the list the user saw.
export function moveColumns(list, moved, target) {
  const shown = shownColumns(list);
  const movedEntries = [...moved]
    .sort((a, b) => a - b)
    .map((k) => shown[k])
    .filter(Boolean);
  if (movedEntries.length === 0) return list;
  const anchor = shown[target];
  const rest = list.filter((e) => !movedEntries.includes(e));
  let at = anchor && !movedEntries.includes(anchor) ? rest.indexOf(anchor) : -1;
  if (at < 0) {
    // The target was one of the moved columns or past the end: the first shown entry after
    // the moved block, else the end of the list.
    const after = shown.slice(target).find((e) => !movedEntries.includes(e));
    at = after ? rest.indexOf(after) : rest.length;
  }
  return reindex([...rest.slice(0, at), ...movedEntries, ...rest.slice(at)]);
}

export function setColumnWidth(list, gridColumn, width) {
  const entry = shownColumns(list)[gridColumn];
  if (!entry) return list;
  return list.map((e) => (e === entry ? { ...e, width } : e));
}

function withoutSorting(e) {
  if (!e.sorting) return e;
  const { sorting: _dropped, ...rest } = e;
  return rest;
}

// The header's sort buttons always sort by the text column; a second click on the active
// direction removes the sort. Only one column is sorted at a time.
export function toggleHeaderSort(list, gridColumn, order) {
  const entry = shownColumns(list)[gridColumn];
  if (!entry) return list;
  return list.map((e) => {
    if (e !== entry) return withoutSorting(e);
    if (e.sorting?.sortOrder === order) return withoutSorting(e);
    return { ...e, sorting: { sortOrder: order, sortType: 'string' } };
  });
}

// The result of the sort and filter dialog for the column `origin`.
export function applySortFilter(list, origin, order, sortType, conditions) {
  return list.map((e) => {
    if (e.origin !== origin) return withoutSorting(e);
    const base = { ...withoutSorting(e), filters: [...conditions] };
    return order === 'asc' || order === 'desc' ? { ...base, sorting: { sortOrder: order, sortType } } : base;
  });
}

// Settings per table for as long as the page lives, so a tab switch keeps order, widths,
// sorts and filters.
export class ColumnSettingsCache {
  constructor() {
    this.map = new Map();
    // Tables renamed since their view was last described.
    this.renamed = new Set();
  }

  get(table) {
    const list = this.map.get(table);
    return list ? list.map((e) => ({ ...e })) : [];
  }

  put(table, list) {
    this.map.set(
      table,
      list.map((e) => ({ ...e })),
    );
  }

  rename(oldName, newName) {
    if (!this.map.has(oldName)) return;
    this.map.set(newName, this.map.get(oldName));
    this.map.delete(oldName);
    this.renamed.add(newName);
  }

  // True once after a rename to `table`: its first description keeps the carried settings.
  takeRenamed(table) {
    return this.renamed.delete(table);
  }
}

export const columnSettingsCache = new ColumnSettingsCache();
