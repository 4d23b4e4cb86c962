import { describe, expect, it } from 'vitest';
import {
  ColumnSettingsCache,
  applySortFilter,
  mergeDescription,
  moveColumns,
  setColumnWidth,
  toggleHeaderSort,
} from '../src/lib/columnSettings.js';

const describeCols = (n) => Array.from({ length: n }, (_, i) => `col_${i + 1}`);
const origins = (list) => list.map((e) => e.origin);

describe('mergeDescription', () => {
  it('builds letter-named, shown entries of width 150 and skips the fixed columns', () => {
    const list = mergeDescription([], ['id', 'ordinal', 'col_1', 'ordinal_id', 'col_2', 'deleted_at']);
    expect(list).toEqual([
      { origin: 'col_1', name: 'A', index: 0, enable: true, width: 150 },
      { origin: 'col_2', name: 'B', index: 1, enable: true, width: 150 },
    ]);
  });

  it('keeps order, width, sort and filters but resets names and shows every column again', () => {
    let list = mergeDescription([], describeCols(3));
    list = moveColumns(list, [2], 0);
    list = setColumnWidth(list, 0, 80);
    list = toggleHeaderSort(list, 0, 'desc');
    list = list.map((e) =>
      e.origin === 'col_2' ? { ...e, name: 'price', enable: false, filters: [{ operator: '=', value: 'x' }] } : e,
    );
    const again = mergeDescription(list, describeCols(4));
    expect(origins(again)).toEqual(['col_3', 'col_1', 'col_2', 'col_4']);
    // A moved column keeps the letter of its table position.
    expect(again.map((e) => e.name)).toEqual(['C', 'A', 'B', 'D']);
    expect(again.every((e) => e.enable)).toBe(true);
    expect(again[0].width).toBe(80);
    expect(again[0].sorting).toEqual({ sortOrder: 'desc', sortType: 'string' });
    expect(again[2].filters).toEqual([{ operator: '=', value: 'x' }]);
    expect(again[3]).toEqual({ origin: 'col_4', name: 'D', index: 3, enable: true, width: 150 });
  });
});

describe('moveColumns', () => {
  const base = mergeDescription([], describeCols(5));
  it.each([
    ['one column to the front', [3], 0, ['col_4', 'col_1', 'col_2', 'col_3', 'col_5']],
    ['one column to the end', [0], 5, ['col_2', 'col_3', 'col_4', 'col_5', 'col_1']],
    ['two columns right, before the target', [0, 1], 4, ['col_3', 'col_4', 'col_1', 'col_2', 'col_5']],
    ['moved positions given out of order', [3, 1], 0, ['col_2', 'col_4', 'col_1', 'col_3', 'col_5']],
  ])('%s', (_, moved, target, expected) => {
    const out = moveColumns(base, moved, target);
    expect(origins(out)).toEqual(expected);
    expect(out.map((e) => e.index)).toEqual([0, 1, 2, 3, 4]);
  });

  it('counts grid positions among shown columns and leaves hidden ones in place', () => {
    const list = base.map((e) => (e.origin === 'col_2' ? { ...e, enable: false } : e));
    // Shown: col_1 col_3 col_4 col_5; grid column 3 (col_5) goes before grid column 1 (col_3).
    expect(origins(moveColumns(list, [3], 1))).toEqual(['col_1', 'col_2', 'col_5', 'col_3', 'col_4']);
  });
});

describe('sorting from the header and from the dialog', () => {
  const base = mergeDescription([], describeCols(3));

  it('turns a descending number sort into an ascending text sort, then removes it', () => {
    const numberDesc = applySortFilter(base, 'col_2', 'desc', 'real', []);
    const up = toggleHeaderSort(numberDesc, 1, 'asc');
    expect(up[1].sorting).toEqual({ sortOrder: 'asc', sortType: 'string' });
    const off = toggleHeaderSort(up, 1, 'asc');
    expect(off.some((e) => e.sorting)).toBe(false);
  });

  it('keeps at most one sorted column', () => {
    let list = toggleHeaderSort(base, 0, 'asc');
    list = applySortFilter(list, 'col_2', 'desc', 'date', [{ operator: '=', value: '1' }]);
    expect(list.filter((e) => e.sorting).map((e) => e.origin)).toEqual(['col_2']);
    list = applySortFilter(list, 'col_3', 'none', 'string', []);
    expect(list.some((e) => e.sorting)).toBe(false);
    // Other columns keep their filters; an empty list removes the dialog column's filters.
    expect(list[1].filters).toEqual([{ operator: '=', value: '1' }]);
    expect(applySortFilter(list, 'col_2', 'none', 'string', [])[1].filters).toEqual([]);
  });
});

describe('ColumnSettingsCache', () => {
  it('hands out copies and follows a rename', () => {
    const cache = new ColumnSettingsCache();
    expect(cache.get('Tabc')).toEqual([]);
    const list = mergeDescription([], describeCols(2));
    cache.put('Tabc', list);
    list[0].width = 999;
    const got = cache.get('Tabc');
    expect(got[0].width).toBe(150);
    got[1].width = 1;
    expect(cache.get('Tabc')[1].width).toBe(150);
    cache.rename('Tabc', 'sales');
    expect(cache.get('Tabc')).toEqual([]);
    expect(origins(cache.get('sales'))).toEqual(['col_1', 'col_2']);
    // The renamed table's first description keeps its names and hidden columns, once.
    expect([cache.takeRenamed('sales'), cache.takeRenamed('sales')]).toEqual([true, false]);
    const named = list.map((e, i) => (i === 0 ? { ...e, name: 'price', enable: false } : e));
    const kept = mergeDescription(named, describeCols(3), { keepNames: true });
    expect(kept.map((e) => [e.name, e.enable])).toEqual([
      ['price', false],
      ['B', true],
      ['C', true],
    ]);
  });
});
