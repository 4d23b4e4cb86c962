import { describe, expect, it } from 'vitest';
import { boundsHint, countsAreValid, parseCount } from '../src/lib/newSheetCounts.js';

describe('parseCount', () => {
  it.each([
    ['12.9', 12],
    ['', Number.NaN],
    ['0', 0],
    ['-0', -0],
    ['abc', Number.NaN],
    ['-3', -3],
    ['-3.7', -3],
    ['+7', 7],
    ['  42', 42],
    ['80', 80],
    ['20000', 20000],
    ['7abc', 7],
    ['1e3', 1],
    [null, Number.NaN],
    [undefined, Number.NaN],
  ])('%j gives %j', (text, count) => {
    expect(parseCount(text)).toBe(count);
  });
});

describe('countsAreValid', () => {
  it.each([
    [5, 100, true],
    [1, 1, true],
    [50, 10000, true],
    [51, 100, false],
    [5, 10001, false],
    [80, 20000, false],
    [-1, 100, false],
    [5, -2, false],
    [0, 5, false],
    [Number.NaN, 5, false],
  ])('%i columns and %i records: %s', (columns, records, valid) => {
    expect(countsAreValid(columns, records)).toBe(valid);
  });
});

it('writes the bounds with digit grouping', () => {
  expect(boundsHint({ min: 1, max: 10000 })).toBe('1〜10,000の範囲で指定してください');
});
