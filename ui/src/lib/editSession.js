// The editing state of one page of the sheet grid: one entry per grid row, the pending list
// and the redo list. A page load starts a new session, so nothing survives a page load.
//
// Row entries are never changed in place and every list is replaced, never changed in place,
// so a snapshot is just the pair of arrays and undo can go back to it without copying.
import { insertedOrdinals } from './insertOrdinals.js';
import {
  idTarget,
  insertOrdinalStatement,
  newRowTarget,
  softDeleteStatement,
  updateStatement,
} from './editStatements.js';

// Sources of grid changes that come from the user; loading and the grid's own undo and redo
// are not edits.
export const EDIT_SOURCES = new Set(['edit', 'CopyPaste.paste', 'CopyPaste.cut', 'Autofill.fill']);
export const INSERT_SOURCE = 'Gridlark.insert';

export function isUndoRedoSource(source) {
  return source === 'UndoRedo.undo' || source === 'UndoRedo.redo';
}

function loadedRow(id, position, stored) {
  return { id, position, stored, isNew: false, saved: true };
}

// A row that exists only in the view. `saved` tells whether its INSERT is in the pending list:
// rows the grid adds by itself get their INSERT with their first edit, so an empty page's one
// empty row does not make the sheet look edited.
function newRow(id, stored, saved) {
  return { id, position: null, stored, isNew: true, saved };
}

export class EditSession {
  // page: { ids, ordinals (positions), storedOrdinals }; tail: the stored ordinal of the
  // sheet's last live row (0 for an empty sheet), used when the page has no rows; bounds:
  // { before, after }, the stored ordinals of the live rows just before and just after the
  // page in the sheet order (null when there is none, or the page is sorted otherwise);
  // takeTempIds(n): the next n temporary ids; now(): the millisecond clock.
  constructor({ table, origins, page, tail = 0, bounds = {}, takeTempIds, now = Date.now }) {
    this.table = table;
    this.origins = origins;
    this.tail = tail;
    this.before = bounds.before ?? null;
    this.after = bounds.after ?? null;
    this.takeTempIds = takeTempIds;
    this.now = now;
    const ids = page?.ids ?? [];
    const positions = page?.ordinals ?? [];
    const stored = page?.storedOrdinals ?? positions;
    this.rows = ids.map((id, k) => loadedRow(id, positions[k], stored[k] ?? positions[k]));
    this.pending = [];
    this.redo = [];
    this.expectedInsert = null;
  }

  ids() {
    return this.rows.map((r) => r.id);
  }

  // The ordinals entry of one grid row (undefined past the last entry), for the row headers,
  // which are drawn one by one.
  ordinalAt(row) {
    const r = this.rows[row];
    if (!r) return undefined;
    return r.isNew ? -r.stored : r.position;
  }

  // The grid's ordinals: a position for a loaded row, the negated stored ordinal for a row
  // that exists only in the view.
  ordinals() {
    return this.rows.map((r) => (r.isNew ? -r.stored : r.position));
  }

  statements() {
    return this.pending.flatMap((b) => b.sql);
  }

  hasPending() {
    return this.pending.length > 0;
  }

  snapshot() {
    return { rows: this.rows, pending: this.pending };
  }

  append(batches) {
    if (batches.length === 0) return;
    this.pending = [...this.pending, ...batches];
    this.redo = [];
  }

  clearRedo() {
    this.redo = [];
  }

  // The pending statements have reached the table: they are never sent again, whether or not
  // the page that follows can be loaded.
  applied() {
    this.pending = [];
    this.redo = [];
  }

  // Grid edits. changes: [row, column, old, new] as the grid reports them; readRow(row): the
  // row's cells, one per entry of `origins`. Returns the batch, or null when no cell changed
  // (or the page shows no column, when there is nothing a statement could write).
  edit(changes, readRow) {
    if (this.origins.length === 0) return null;
    // Per row, in the order in which rows first occur: the columns whose text changed.
    const touched = new Map();
    for (const [row, col, before, after] of changes) {
      if (before === after) continue;
      if (!touched.has(row)) touched.set(row, new Set());
      if (Number.isInteger(col) && col >= 0 && col < this.origins.length) touched.get(row).add(col);
    }
    const sql = [];
    const rows = this.spreadUnsaved(this.rows);
    for (const [row, cols] of touched) {
      const entry = rows[row];
      require(entry, `edited row ${row} has no entry`);
      const cells = readRow(row);
      if (entry.isNew) {
        // A row that exists only in the view is the user's alone: it is written whole.
        if (!entry.saved) {
          sql.push(insertOrdinalStatement(this.table, entry.stored));
          rows[row] = { ...entry, saved: true };
        }
        sql.push(updateStatement(this.table, this.origins, cells, newRowTarget(this.table, entry.stored)));
      } else if (cols.size > 0) {
        // A stored row gets only the cells the user changed: a column changed meanwhile by
        // someone else (the console) keeps that change.
        const at = [...cols].sort((a, b) => a - b);
        sql.push(
          updateStatement(
            this.table,
            at.map((k) => this.origins[k]),
            at.map((k) => cells[k]),
            idTarget(entry.id),
          ),
        );
      }
    }
    if (sql.length === 0) return null;
    this.rows = rows;
    const batch = { sql };
    this.append([batch]);
    return batch;
  }

  // Menu insertion of the rows a..b above (p = a) or below (p = b + 1). The grid then creates
  // the rows, and rowsCreated takes them up with their INSERT batches.
  prepareInsert(a, b, below) {
    const n = b - a + 1;
    const p = below ? b + 1 : a;
    const ordinals = insertedOrdinals(
      this.rows.map((r) => r.stored),
      p,
      n,
      this.tail,
      { before: this.before, after: this.after },
    );
    const ids = this.takeTempIds(n);
    this.expectedInsert = { index: p, rows: ids.map((id, k) => newRow(id, ordinals[k], true)) };
    return { index: p, amount: n };
  }

  rowsCreated(index, amount, source) {
    if (isUndoRedoSource(source)) return;
    const expected = this.expectedInsert;
    this.expectedInsert = null;
    if (source === INSERT_SOURCE && expected && expected.index === index && expected.rows.length === amount) {
      this.rows = [...this.rows.slice(0, index), ...expected.rows, ...this.rows.slice(index)];
      this.append(expected.rows.map((r) => ({ sql: [insertOrdinalStatement(this.table, r.stored)] })));
      return;
    }
    // Rows the grid adds by itself (a paste or fill past the last row, the empty row of an
    // empty page) come after the row above them; where exactly is settled when they are first
    // stored (spreadUnsaved), once the grid has added all the rows of its paste or fill.
    const ids = this.takeTempIds(amount);
    const rows = [...this.rows];
    for (let k = 0; k < amount; k += 1) {
      const above = rows[index + k - 1];
      rows.splice(index + k, 0, newRow(ids[k], (above ? above.stored : this.tail) + 1, false));
    }
    this.rows = rows;
  }

  // The rows the grid added that are not stored yet, ordered between the rows around them: a
  // run of such rows after the page's last row lies between that row and the first row of the
  // next page (not at the next page's ordinals, where they would be stored among its rows), and
  // is spread evenly, however many rows the grid added one by one. Stored rows keep their
  // ordinals: statements already name them.
  spreadUnsaved(rows) {
    const next = [...rows];
    let i = 0;
    while (i < next.length) {
      if (!next[i].isNew || next[i].saved) {
        i += 1;
        continue;
      }
      let j = i;
      while (j < next.length && next[j].isNew && !next[j].saved) j += 1;
      const n = j - i;
      let lo;
      if (i > 0) lo = next[i - 1].stored;
      else if (j < next.length)
        lo = this.before !== null && this.before < next[j].stored ? this.before : next[j].stored - 1;
      else lo = this.tail;
      let hi = j < next.length ? next[j].stored : this.after;
      if (hi !== null && !(hi > lo)) hi = null;
      for (let k = 1; k <= n; k += 1) {
        const stored = hi === null ? lo + k : lo + (k * (hi - lo)) / (n + 1);
        if (next[i + k - 1].stored !== stored) next[i + k - 1] = { ...next[i + k - 1], stored };
      }
      i = j;
    }
    return next;
  }

  // Called before the grid removes the rows index .. index + amount - 1.
  rowsRemoving(index, amount, source) {
    if (isUndoRedoSource(source)) return;
    const seconds = Math.floor(this.now() / 1000);
    const removed = this.rows.slice(index, index + amount);
    const batches = [];
    for (const r of removed) {
      if (!r.saved) continue;
      const target = r.isNew ? newRowTarget(this.table, r.stored) : idTarget(r.id);
      batches.push({ sql: [softDeleteStatement(this.table, seconds, target)] });
    }
    this.rows = [...this.rows.slice(0, index), ...this.rows.slice(index + amount)];
    this.append(batches);
  }

  // One grid undo step went back to `before`: the batches made since then move to the redo
  // list, the newest last.
  undoTo(before) {
    const taken = this.pending.slice(before.pending.length);
    this.rows = before.rows;
    this.pending = before.pending;
    this.redo = [...this.redo, ...taken];
  }

  // One grid redo step went forward to `after`: its batches leave the end of the redo list.
  redoTo(after) {
    const count = after.pending.length - this.pending.length;
    this.rows = after.rows;
    this.pending = after.pending;
    this.redo = count > 0 ? this.redo.slice(0, this.redo.length - count) : this.redo;
  }

  // Keeps one entry per grid row when the grid added or dropped rows that no step recorded:
  // the rows it adds itself are always at the end.
  reconcile(rowCount) {
    if (this.rows.length < rowCount) {
      this.rowsCreated(this.rows.length, rowCount - this.rows.length, 'auto');
    } else if (this.rows.length > rowCount) {
      const extra = this.rows.slice(rowCount);
      require(extra.every((r) => r.isNew && !r.saved), 'grid rows and row entries went out of step');
      this.rows = this.rows.slice(0, rowCount);
    }
  }
}

// A broken invariant of the row bookkeeping must stop the edit rather than let a statement
// reach another row.
function require(condition, message) {
  if (!condition) throw new Error(`gridlark: ${message}`);
}
