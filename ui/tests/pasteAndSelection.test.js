import { describe, expect, it } from 'vitest';
import { pasteWrites, splitClipboard } from '../src/lib/pasteText.js';
import { rangesFit, selectionValues } from '../src/lib/selectionValues.js';

describe('splitClipboard', () => {
  it('splits at LF and CR LF, drops empty lines and splits at TAB', () => {
    expect(splitClipboard('a\tb\r\n\r\nc\n\nd\te\tf\n')).toEqual([['a', 'b'], ['c'], ['d', 'e', 'f']]);
  });

  it('keeps empty cells inside a line and gives nothing for empty text', () => {
    expect(splitClipboard('\tx\t')).toEqual([['', 'x', '']]);
    expect(splitClipboard('')).toEqual([]);
    expect(splitClipboard(null)).toEqual([]);
  });
});

describe('pasteWrites', () => {
  it('writes down and to the right and drops cells past the last column', () => {
    expect(pasteWrites([['a', 'b', 'c'], ['d']], 5, 1, 3)).toEqual([
      [5, 1, 'a'],
      [5, 2, 'b'],
      [6, 1, 'd'],
    ]);
  });
});

describe('selectionValues', () => {
  const cell = (r, c) => `${r}${c}`;
  it('reads every range row by row, whatever the drag direction', () => {
    expect(selectionValues([[1, 1, 0, 0], [3, 2, 3, 2]], cell)).toEqual(['00', '01', '10', '11', '32']);
  });

  it('restores only ranges that lie within the page', () => {
    expect(rangesFit([[0, 0, 9, 2]], 10, 3)).toBe(true);
    expect(rangesFit([[0, 0, 10, 2]], 10, 3)).toBe(false);
    expect(rangesFit([[-1, 0, 0, 0]], 10, 3)).toBe(false);
    expect(rangesFit([], 10, 3)).toBe(false);
  });
});
