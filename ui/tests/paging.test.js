import { describe, expect, it } from 'vitest';
import {
  isNextDisabled,
  isPrevDisabled,
  lastOffset,
  nextOffset,
  pageSizeLabel,
  prevOffset,
  rangeText,
  rowHeaderLabel,
  shownDelta,
  totalText,
} from '../src/lib/paging.js';

describe('paging a sheet of 2,500 rows in pages of 1,000', () => {
  it('walks 1-1,000, 1,001-2,000, 1,501-2,500 and back', () => {
    const total = 2500;
    const size = 1000;
    let offset = 0;
    const seen = [];
    const rowsShown = () => Math.min(size, total - offset);
    seen.push([
      rangeText(offset, size, total, rowsShown()),
      isPrevDisabled(offset),
      isNextDisabled(offset, size, total),
    ]);
    offset = nextOffset(offset, size, total);
    seen.push([
      rangeText(offset, size, total, rowsShown()),
      isPrevDisabled(offset),
      isNextDisabled(offset, size, total),
    ]);
    offset = nextOffset(offset, size, total);
    seen.push([
      rangeText(offset, size, total, rowsShown()),
      isPrevDisabled(offset),
      isNextDisabled(offset, size, total),
    ]);
    expect(seen).toEqual([
      ['1-1,000件', true, false],
      ['1,001-2,000件', false, false],
      ['1,501-2,500件', false, true],
    ]);
    expect(nextOffset(offset, size, total)).toBe(1500);
    expect(prevOffset(offset, size)).toBe(500);
    expect(prevOffset(500, size)).toBe(0);
    expect(lastOffset(0, size, total)).toBe(1500);
  });

  it('shows a small sheet on one page with both steps disabled', () => {
    expect(rangeText(0, 1000, 50, 50)).toBe('1-50件');
    expect(totalText(50)).toBe('全 50 件');
    expect(isPrevDisabled(0)).toBe(true);
    expect(isNextDisabled(0, 1000, 50)).toBe(true);
    expect(lastOffset(0, 1000, 50)).toBe(0);
    expect(nextOffset(0, 1000, 50)).toBe(0);
  });

  it('ends a page that filters left short at its last shown row', () => {
    // Regression: a filtered page of one row read 1-1,000件.
    expect(rangeText(0, 1000, 2500, 1)).toBe('1-1件');
    expect(rangeText(1000, 1000, 2500, 3)).toBe('1,001-1,003件');
  });

  // offset, size, total, grid rows, stored rows of the page: range text and total text.
  it.each([
    ['9 rows and 2 inserted', 0, 1000, 9, 11, 9, '1-11件', '全 11 件'],
    ['a full page and 3 inserted', 0, 1000, 2500, 1003, 1000, '1-1,003件', '全 2,503 件'],
    ['the last page and 3 inserted', 1500, 1000, 2500, 1003, 1000, '1,501-2,503件', '全 2,503 件'],
    ['2 of 9 rows removed', 0, 1000, 9, 7, 9, '1-7件', '全 7 件'],
    ['every row and 1 inserted', 0, 0, 2500, 2501, 2500, '1-2,501件', '全 2,501 件'],
    ['an empty sheet with its one empty row', 0, 1000, 0, 1, 0, '1-1件', '全 0 件'],
    ['an empty sheet and 2 inserted', 0, 1000, 0, 2, 0, '1-2件', '全 2 件'],
  ])('counts the rows shown with %s', (_, offset, size, total, rows, stored, range, totalShown) => {
    const text = rangeText(offset, size, total, rows, stored);
    expect(text).toBe(range);
    expect(totalText(total + shownDelta(rows, stored))).toBe(totalShown);
    const [first, last] = text
      .replace('件', '')
      .split('-')
      .map((n) => Number(n.replace(/,/g, '')));
    expect(first).toBeLessThanOrEqual(last);
  });

  it('reads 1-1件 for an empty sheet showing its one empty row', () => {
    expect(rangeText(0, 1000, 0, 1)).toBe('1-1件');
    expect(totalText(0)).toBe('全 0 件');
  });

  it('never moves the offset while every row is shown', () => {
    expect(nextOffset(0, 0, 2500)).toBe(0);
    expect(lastOffset(0, 0, 2500)).toBe(0);
    expect(rangeText(0, 0, 2500, 2500)).toBe('1-2,500件');
    // Filters leave fewer rows than the sheet holds: the end is the last row shown.
    expect(rangeText(0, 0, 2500, 10)).toBe('1-10件');
  });

  it('groups digits in the page-size and total texts', () => {
    expect([100, 1000, 50000, 0].map(pageSizeLabel)).toEqual(['100 件', '1,000 件', '50,000 件', '全て']);
    expect(totalText(1234567)).toBe('全 1,234,567 件');
  });
});

describe('rowHeaderLabel', () => {
  it.each([
    [1, '1'],
    [1234, '1,234'],
    [-100.25, '[new]'],
    [0, '[new]'],
    [undefined, '[new]'],
    [Number.NaN, '[new]'],
  ])('%s reads %s', (ordinal, label) => {
    expect(rowHeaderLabel(ordinal)).toBe(label);
  });
});
