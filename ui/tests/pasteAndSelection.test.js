import { describe, expect, it } from 'vitest';
import { parseClipboardText, pasteBlock, pasteWrites } from '../src/lib/pasteText.js';
import { rangesFit, selectionValues } from '../src/lib/selectionValues.js';

// Spreadsheet programs put cells on the clipboard as TAB-separated lines and quote the cells
// that hold a TAB, a line break or a quote; the parse gives back the cells as they were.
describe('parseClipboardText', () => {
  it.each([
    [
      'TAB-separated lines',
      'a\tb\nc\td',
      [
        ['a', 'b'],
        ['c', 'd'],
      ],
    ],
    ['a quoted TAB and a quoted line break', '"あ\tい"\t"改\n行"', [['あ\tい', '改\n行']]],
    ['a doubled quote', '"q""uote"', [['q"uote']]],
    ['a quoted cell followed by more cells and lines', 'x\t"a\tb"\ty\nz', [['x', 'a\tb', 'y'], ['z']]],
    ['a quoted CR LF', '"a\r\nb"\tc', [['a\r\nb', 'c']]],
    [
      'CR LF between lines',
      'a\tb\r\nc\td\r\n',
      [
        ['a', 'b'],
        ['c', 'd'],
      ],
    ],
    ['a lone CR between lines', 'a\rb', [['a'], ['b']]],
    ['a trailing line break makes no row', 'a\n', [['a']]],
    ['a trailing CR LF makes no row', 'a\tb\r\n', [['a', 'b']]],
    ['an empty line is a row of one empty cell', 'a\n\nb\n', [['a'], [''], ['b']]],
    ['ragged rows keep their lengths', 'a\tb\tc\nd\ne\tf\n', [['a', 'b', 'c'], ['d'], ['e', 'f']]],
    ['empty cells at both ends of a line', '\tx\t', [['', 'x', '']]],
    ['a quote inside a cell is an ordinary character', 'ab"c\td', [['ab"c', 'd']]],
    ['text after a closing quote stays with its cell', '"a"b\tc', [['ab', 'c']]],
    ['a quote never closed is an ordinary character', '"abc\tdef\nx', [['"abc', 'def'], ['x']]],
    ['an empty quoted cell', '""\tx', [['', 'x']]],
    ['empty text gives nothing', '', []],
    ['no text gives nothing', null, []],
  ])('%s', (_, text, rows) => {
    expect(parseClipboardText(text)).toEqual(rows);
  });
});

describe('pasteBlock', () => {
  it.each([
    [
      'pads short rows to the widest',
      [['a', 'b'], ['c']],
      0,
      5,
      [
        ['a', 'b'],
        ['c', ''],
      ],
      0,
    ],
    [
      'takes the width of a wider later row',
      [['a'], ['b', 'c']],
      0,
      5,
      [
        ['a', ''],
        ['b', 'c'],
      ],
      0,
    ],
    [
      'cuts at the last column and counts the values left out',
      [
        ['a', 'b', 'c'],
        ['d', '', 'e'],
      ],
      1,
      3,
      [
        ['a', 'b'],
        ['d', ''],
      ],
      2,
    ],
    ['leaves nothing right of the last column', [['a', 'b']], 3, 3, [[]], 2],
  ])('%s', (_, rows, col, count, block, dropped) => {
    expect(pasteBlock(rows, col, count)).toEqual({ block, dropped });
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
    expect(
      selectionValues(
        [
          [1, 1, 0, 0],
          [3, 2, 3, 2],
        ],
        cell,
      ),
    ).toEqual(['00', '01', '10', '11', '32']);
  });

  it('restores only ranges that lie within the page', () => {
    expect(rangesFit([[0, 0, 9, 2]], 10, 3)).toBe(true);
    expect(rangesFit([[0, 0, 10, 2]], 10, 3)).toBe(false);
    expect(rangesFit([[-1, 0, 0, 0]], 10, 3)).toBe(false);
    expect(rangesFit([], 10, 3)).toBe(false);
  });
});
