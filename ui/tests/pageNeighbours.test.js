import { describe, expect, it } from 'vitest';
import { neighbourRequest, splitNeighbours } from '../src/lib/pageNeighbours.js';

function answer(first, count) {
  const rows = Array.from({ length: count }, (_, k) => first + k);
  return {
    total: 150,
    data: rows.map((r) => [`t${r}`]),
    ids: rows.map((r) => 1000 + r),
    ordinals: rows,
    storedOrdinals: rows.map((r) => r * 10),
    filteredTotal: 150,
  };
}

describe('a page with its neighbours', () => {
  it.each([
    ['the first page has a row after it', 0, 100, { offset: 0, limit: 101 }],
    ['a later page has one on each side', 100, 100, { offset: 99, limit: 102 }],
    ['all rows have none', 0, 0, { offset: 0, limit: 0 }],
  ])('%s', (_, offset, limit, request) => {
    expect(neighbourRequest(offset, limit)).toEqual(request);
  });

  it.each([
    ['the first page of a longer sheet', 0, 100, answer(1, 101), 1, 100, null, 1010],
    ['the last, short page', 100, 100, answer(100, 51), 101, 50, 1000, null],
    ['a middle page', 100, 10, answer(100, 12), 101, 10, 1000, 1110],
    [
      'a page that starts past the last row keeps only the row before it',
      150,
      100,
      answer(150, 1),
      null,
      0,
      1500,
      null,
    ],
    ['all rows', 0, 0, answer(1, 150), 1, 150, null, null],
  ])('%s', (_, offset, limit, got, firstRow, rows, before, after) => {
    const { page, bounds } = splitNeighbours(got, offset, limit);
    expect(page.ids).toHaveLength(rows);
    expect(page.data).toHaveLength(rows);
    expect(page.ordinals).toHaveLength(rows);
    expect(page.storedOrdinals).toHaveLength(rows);
    if (rows > 0) expect(page.data[0]).toEqual([`t${firstRow}`]);
    expect(page.total).toBe(150);
    expect(bounds).toEqual({ before, after });
  });
});
