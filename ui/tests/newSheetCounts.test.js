import { describe, expect, it } from 'vitest';
import { countsAreValid, parseCount } from '../src/lib/newSheetCounts.js';

describe('parseCount', () => {
  it.each([
    ['12.9', 12],
    ['', 1],
    ['0', 1],
    ['-0', 1],
    ['abc', 1],
    ['-3', -3],
    ['-3.7', -3],
    ['+7', 7],
    ['  42', 42],
    ['80', 80],
    ['20000', 20000],
    ['7abc', 7],
    ['1e3', 1],
    [null, 1],
    [undefined, 1],
  ])('%j gives %j', (text, count) => {
    expect(parseCount(text)).toBe(count);
  });
});

describe('countsAreValid', () => {
  it.each([
    [5, 100, true],
    [1, 1, true],
    [80, 20000, true],
    [-1, 100, false],
    [5, -2, false],
    [0, 5, false],
  ])('%i columns and %i records: %s', (columns, records, valid) => {
    expect(countsAreValid(columns, records)).toBe(valid);
  });
});
