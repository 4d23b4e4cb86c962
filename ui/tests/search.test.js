import { describe, expect, it } from 'vitest';
import { findMatches, matchKeys, stepMatch } from '../src/lib/search.js';

describe('findMatches', () => {
  it('finds abc in ABC and xabcx but not in "ab c", in grid order', () => {
    const rows = [
      ['ab c', 'ABC'],
      [null, 'xabcx'],
    ];
    expect(findMatches(rows, 'abc')).toEqual([
      { row: 0, col: 1 },
      { row: 1, col: 1 },
    ]);
  });

  it('counts a cell with two hits once and keeps blanks of the search text', () => {
    expect(findMatches([['abcabc', 'x']], 'abc')).toEqual([{ row: 0, col: 0 }]);
    expect(findMatches([['ab c', 'abc']], 'b c')).toEqual([{ row: 0, col: 0 }]);
    expect(findMatches([[' a', 'a']], ' a')).toEqual([{ row: 0, col: 0 }]);
  });

  it('finds nothing for an empty or blank text', () => {
    expect(findMatches([['a', ' ']], '')).toEqual([]);
    expect(findMatches([['a', ' ']], '  ')).toEqual([]);
  });

  it('folds case but not full-width forms', () => {
    expect(findMatches([['ＡＢＣ', 'ÄBC']], 'äbc')).toEqual([{ row: 0, col: 1 }]);
    expect(findMatches([['ＡＢＣ']], 'abc')).toEqual([]);
  });

  it('gives keys for the cell renderer', () => {
    expect(matchKeys([{ row: 2, col: 3 }]).has('2:3')).toBe(true);
  });
});

describe('stepMatch', () => {
  it.each([
    [0, 3, 1, 1],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [1, 3, -1, 0],
    [0, 0, 1, 0],
  ])('from %i of %i by %i gives %i', (current, count, dir, expected) => {
    expect(stepMatch(current, count, dir)).toBe(expected);
  });
});
