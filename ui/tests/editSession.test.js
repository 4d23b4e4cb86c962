import { describe, expect, it } from 'vitest';
import { EditSession, INSERT_SOURCE } from '../src/lib/editSession.js';
import { insertedOrdinals } from '../src/lib/insertOrdinals.js';

const T = 'Tabc12345';
const NEWEST = (ord) =>
  `"id" = (SELECT "id" FROM "${T}" WHERE "ordinal" = ${ord} AND "deleted_at" IS NULL ORDER BY "id" DESC LIMIT 1)`;

function counter() {
  let next = -1;
  return (n) => {
    const ids = Array.from({ length: n }, (_, k) => next - k);
    next -= n;
    return ids;
  };
}

// A page whose grid rows hold the given stored ordinals; positions are 1.. from `first`.
function session({ stored = [1, 2, 3], first = 1, ids, origins = ['col_1', 'col_2'], tail = 0 } = {}) {
  return new EditSession({
    table: T,
    origins,
    page: {
      ids: ids ?? stored.map((_, k) => 10 + k),
      ordinals: stored.map((_, k) => first + k),
      storedOrdinals: stored,
    },
    tail,
    takeTempIds: counter(),
    now: () => 1700000000999,
  });
}

// The grid's side of an insertion: the session plans it, the grid creates the rows.
function insert(s, a, b, below) {
  const { index, amount } = s.prepareInsert(a, b, below);
  s.rowsCreated(index, amount, INSERT_SOURCE);
  return index;
}

describe('edits', () => {
  // A column changed elsewhere (the console) since the page was read keeps that change: the
  // statement names only the cells the user changed, texts first, then numbers, then dates.
  it.each([
    [
      'one changed cell writes that cell alone',
      [[1, 0, 'old', '12abc']],
      ['12abc', null],
      `UPDATE "${T}" SET "col_3" = '12abc', "col_3_real" = NULL, "col_3_date" = NULL WHERE "id" = 11;`,
    ],
    [
      'the second column alone',
      [[1, 1, 'old', '7']],
      ['x', '7'],
      `UPDATE "${T}" SET "col_1" = '7', "col_1_real" = 7, "col_1_date" = NULL WHERE "id" = 11;`,
    ],
    [
      'every cell changed gives every shown column, in column order',
      [
        [1, 1, 'a', ''],
        [1, 0, 'b', '2024-01-31'],
      ],
      ['2024-01-31', null],
      `UPDATE "${T}" SET "col_3" = '2024-01-31', "col_1" = '', "col_3_real" = NULL, "col_1_real" = NULL, ` +
        `"col_3_date" = 1706659200, "col_1_date" = NULL WHERE "id" = 11;`,
    ],
    [
      'an unchanged cell in the same change list is left out',
      [
        [1, 0, 'same', 'same'],
        [1, 1, 'a', 'b'],
      ],
      ['same', 'b'],
      `UPDATE "${T}" SET "col_1" = 'b', "col_1_real" = NULL, "col_1_date" = NULL WHERE "id" = 11;`,
    ],
  ])('%s', (_, changes, cells, statement) => {
    const s = session({ origins: ['col_3', 'col_1'] });
    const batch = s.edit(changes, () => cells);
    expect(batch.sql).toEqual([statement]);
    expect(s.pending).toEqual([batch]);
  });

  it('stores quotes exactly as typed', () => {
    const s = session({ origins: ['col_1'], ids: ['5', '6', '7'] });
    const batch = s.edit([[0, 0, '', `it's "x"`]], () => [`it's "x"`]);
    expect(batch.sql[0]).toBe(
      `UPDATE "${T}" SET "col_1" = 'it''s "x"', "col_1_real" = NULL, "col_1_date" = NULL WHERE "id" = 5;`,
    );
  });

  it('gives one batch with one statement per row, in first-seen order, for a block paste', () => {
    const s = session();
    const batch = s.edit(
      [
        [2, 0, 'a', 'x'],
        [2, 1, 'b', 'y'],
        [0, 0, 'c', 'z'],
        [2, 1, 'b', 'w'],
        [0, 1, 'd', 'v'],
      ],
      (row) => [`r${row}`, 'q'],
    );
    expect(batch.sql).toHaveLength(2);
    expect(batch.sql[0]).toMatch(/WHERE "id" = 12;$/);
    expect(batch.sql[1]).toMatch(/WHERE "id" = 10;$/);
  });

  it('gives no batch when the committed text did not change, and keeps the redo list', () => {
    const s = session();
    s.redo = [{ sql: ['kept'] }];
    expect(s.edit([[0, 0, 'a', 'a']], () => ['a', 'b'])).toBeNull();
    expect(s.pending).toEqual([]);
    expect(s.redo).toEqual([{ sql: ['kept'] }]);
  });
});

describe('insertion ordinals', () => {
  it.each([
    ['three below a last row at 100', [99, 100], 2, 3, [100.25, 100.5, 100.75]],
    ['one between 4 and 5', [4, 5], 1, 1, [4.5]],
    ['one above a first row at 1', [1, 2], 0, 1, [0.5]],
    ['into a page with no rows, after the sheet tail', [], 0, 2, [7 + 1 / 3, 7 + 2 / 3]],
    // The neighbour pages' rows bound the rows inserted at either end of a page: a row at
    // 100.5 on the next page keeps the rows inserted below 100 in front of it.
    ['one below a last row at 100 before a next page at 100.5', [99, 100], 2, 1, [100.25], { after: 100.5 }],
    ['one above a first row at 101 after a page ending at 100.5', [101, 102], 0, 1, [100.75], { before: 100.5 }],
    ['a neighbour on the wrong side is not a bound', [99, 100], 2, 1, [100.5], { after: 99 }],
  ])('%s', (_, stored, p, n, expected, bounds = {}) => {
    const got = insertedOrdinals(stored, p, n, 7, bounds);
    expect(got).toHaveLength(expected.length);
    got.forEach((v, k) => expect(v).toBeCloseTo(expected[k], 12));
  });

  it('uses stored ordinals, not positions, once they differ', () => {
    // Rows at positions 1..3 are stored at 10, 20, 30 after earlier deletions.
    const s = session({ stored: [10, 20, 30] });
    insert(s, 1, 1, true);
    expect(s.ordinals()).toEqual([1, 2, -25, 3]);
    expect(s.pending[0].sql).toEqual([`INSERT INTO "${T}" ("ordinal") VALUES (25);`]);
  });
});

describe('inserting rows', () => {
  it('inserts three rows above the first of three selected rows with temporary ids', () => {
    const s = session({ stored: [1, 2, 3, 4, 5] });
    const p = insert(s, 1, 3, false);
    expect(p).toBe(1);
    expect(s.ids()).toEqual([10, -1, -2, -3, 11, 12, 13, 14]);
    expect(s.ordinals()).toEqual([1, -1.25, -1.5, -1.75, 2, 3, 4, 5]);
    expect(s.pending.map((b) => b.sql)).toEqual([
      [`INSERT INTO "${T}" ("ordinal") VALUES (1.25);`],
      [`INSERT INTO "${T}" ("ordinal") VALUES (1.5);`],
      [`INSERT INTO "${T}" ("ordinal") VALUES (1.75);`],
    ]);
    insert(s, 0, 0, false);
    expect(s.ids()[0]).toBe(-4);
  });

  it('puts a row below an inserted row above its ordinal and keeps it new', () => {
    const s = session({ stored: [4, 5] });
    insert(s, 0, 0, true); // 4.5
    insert(s, 1, 1, true); // between 4.5 and 5
    expect(s.ordinals()).toEqual([1, -4.5, -4.75, 2]);
  });

  it('addresses an inserted row by its ordinal when edited or removed; the INSERT stays', () => {
    const s = session({ stored: [4, 5] });
    insert(s, 1, 1, false);
    const edit = s.edit([[1, 0, null, 'x']], () => ['x', '']);
    expect(edit.sql).toEqual([
      `UPDATE "${T}" SET "col_1" = 'x', "col_2" = '', "col_1_real" = NULL, "col_2_real" = NULL, "col_1_date" = NULL, "col_2_date" = NULL WHERE ${NEWEST(4.5)};`,
    ]);
    s.rowsRemoving(1, 1, 'ContextMenu.removeRow');
    expect(s.pending.map((b) => b.sql[0])).toEqual([
      `INSERT INTO "${T}" ("ordinal") VALUES (4.5);`,
      edit.sql[0],
      `UPDATE "${T}" SET "deleted_at" = 1700000000 WHERE ${NEWEST(4.5)};`,
    ]);
    expect(s.ids()).toEqual([10, 11]);
  });
});

describe('removing rows', () => {
  it('soft-deletes each row of two ranges and later edits reach the right id', () => {
    const s = session({ stored: [1, 2, 3, 4, 5, 6] });
    // The grid removes the groups one after the other, the second shifted by the first.
    s.rowsRemoving(1, 2, 'ContextMenu.removeRow');
    s.rowsRemoving(2, 1, 'ContextMenu.removeRow');
    expect(s.pending.map((b) => b.sql)).toEqual([
      [`UPDATE "${T}" SET "deleted_at" = 1700000000 WHERE "id" = 11;`],
      [`UPDATE "${T}" SET "deleted_at" = 1700000000 WHERE "id" = 12;`],
      [`UPDATE "${T}" SET "deleted_at" = 1700000000 WHERE "id" = 14;`],
    ]);
    expect(s.ids()).toEqual([10, 13, 15]);
    expect(s.edit([[2, 0, 'a', 'b']], () => ['b', 'c']).sql[0]).toMatch(/WHERE "id" = 15;$/);
  });
});

describe('rows the grid adds by itself', () => {
  it('become new rows after the row above, stored with their first edit', () => {
    const s = session({ stored: [8, 9] });
    s.rowsCreated(2, 1, 'CopyPaste.paste');
    s.rowsCreated(3, 1, 'CopyPaste.paste');
    expect(s.ordinals()).toEqual([1, 2, -10, -11]);
    expect(s.pending).toEqual([]);
    const batch = s.edit(
      [
        [2, 0, null, 'p'],
        [3, 0, null, 'q'],
      ],
      (row) => [row === 2 ? 'p' : 'q', null],
    );
    expect(batch.sql).toEqual([
      `INSERT INTO "${T}" ("ordinal") VALUES (10);`,
      `UPDATE "${T}" SET "col_1" = 'p', "col_2" = '', "col_1_real" = NULL, "col_2_real" = NULL, "col_1_date" = NULL, "col_2_date" = NULL WHERE ${NEWEST(10)};`,
      `INSERT INTO "${T}" ("ordinal") VALUES (11);`,
      `UPDATE "${T}" SET "col_1" = 'q', "col_2" = '', "col_1_real" = NULL, "col_2_real" = NULL, "col_1_date" = NULL, "col_2_date" = NULL WHERE ${NEWEST(11)};`,
    ]);
    // A second edit of the same row does not insert it again.
    expect(s.edit([[2, 0, 'p', 'pp']], () => ['pp', null]).sql).toHaveLength(1);
  });

  // A paste of four lines at row 99 of a 100-row page stored its two new rows at 101 and 102,
  // among the next page's rows, which hold those ordinals already.
  it('are stored between the last row of the page and the first row of the next page', () => {
    const s = new EditSession({
      table: T,
      origins: ['col_1'],
      page: { ids: [98, 99], ordinals: [99, 100], storedOrdinals: [99, 100] },
      bounds: { before: 98, after: 101 },
      takeTempIds: counter(),
    });
    // The grid adds the rows of a paste one by one, then reports the whole paste.
    s.rowsCreated(2, 1, 'CopyPaste.paste');
    s.rowsCreated(3, 1, 'CopyPaste.paste');
    const batch = s.edit(
      [
        [0, 0, 't99', 'P1'],
        [1, 0, 't100', 'P2'],
        [2, 0, null, 'P3'],
        [3, 0, null, 'P4'],
      ],
      (row) => [['P1', 'P2', 'P3', 'P4'][row]],
    );
    const inserted = batch.sql.filter((q) => q.startsWith('INSERT')).map((q) => Number(/VALUES \((.*)\)/.exec(q)[1]));
    expect(inserted).toEqual([100 + 1 / 3, 100 + 2 / 3]);
    expect(s.ordinals()).toEqual([99, 100, -(100 + 1 / 3), -(100 + 2 / 3)]);
  });

  it('keep distinct ordinals below the next page however many the grid adds', () => {
    const s = new EditSession({
      table: T,
      origins: ['col_1'],
      page: { ids: [1], ordinals: [1], storedOrdinals: [1] },
      bounds: { after: 2 },
      takeTempIds: counter(),
    });
    for (let k = 1; k <= 200; k += 1) s.rowsCreated(k, 1, 'Autofill.fill');
    s.edit(
      Array.from({ length: 200 }, (_, k) => [k + 1, 0, null, 'x']),
      () => ['x'],
    );
    const stored = s
      .ordinals()
      .slice(1)
      .map((o) => -o);
    expect(new Set(stored).size).toBe(200);
    expect(stored.every((o, k) => o > 1 && o < 2 && (k === 0 || o > stored[k - 1]))).toBe(true);
  });

  it('numbers the empty row of an empty sheet 1 and leaves it unstored until edited', () => {
    const s = session({ stored: [], tail: 0 });
    s.reconcile(1);
    expect(s.ordinals()).toEqual([-1]);
    expect(s.hasPending()).toBe(false);
    s.rowsRemoving(0, 1, 'ContextMenu.removeRow');
    expect(s.hasPending()).toBe(false);
  });

  it('ignores rows the grid creates or removes while undoing or redoing', () => {
    const s = session();
    s.rowsCreated(0, 2, 'UndoRedo.undo');
    s.rowsRemoving(0, 1, 'UndoRedo.redo');
    expect(s.ids()).toEqual([10, 11, 12]);
    expect(s.pending).toEqual([]);
  });
});
