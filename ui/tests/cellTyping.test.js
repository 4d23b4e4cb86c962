// The companions the grid writes follow the import's typing rules: these are the cases of the
// import's own typing test (tests/unit/import/split_typing_test.cpp), so that a cell written in
// the grid sorts and filters as the same text read from a file.
import { describe, expect, it } from 'vitest';
import { dateLiteral, importDate, importNumber, numberLiteral, trimWhiteSpace } from '../src/lib/cellTyping.js';
import { rowAssignments } from '../src/lib/editStatements.js';

describe('numbers', () => {
  it.each([
    ['-12.50', -12.5],
    ['007', 7],
    ['0', 0],
    ['42', 42],
    ['3.14159', 3.14159],
    ['0.1', 0.1],
    ['-0', -0],
    ['12345678901234567890', 12345678901234567168], // the nearest double
    ['+1', null],
    ['1.', null],
    ['.5', null],
    ['1e3', null],
    ['1,000', null],
    [' 12', null],
    ['12 ', null],
    ['-', null],
    ['', null],
    ['--1', null],
    ['1.2.3', null],
    ['１２', null], // full-width digits
    ['٣', null], // another script's digit
    ['0x10', null],
    ['inf', null],
    ['Infinity', null],
    ['nan', null],
    ['12abc', null],
  ])('%j gives %s', (text, value) => {
    expect(Object.is(importNumber(text), value)).toBe(true);
  });

  it('reads beyond the double range as an infinity and below it as a zero', () => {
    const huge = `1${'0'.repeat(400)}`;
    expect(importNumber(huge)).toBe(Infinity);
    expect(importNumber(`-${huge}`)).toBe(-Infinity);
    expect(importNumber(`0.${'0'.repeat(400)}1`)).toBe(0);
  });
});

describe('dates', () => {
  it.each([
    ['2024-01-31 23:59:59', 1706745599],
    ['2024-01-31', 1706659200],
    [' 2024-01-31 ', 1706659200],
    ['\t2024-01-31\r\n', 1706659200],
    ['\u30002024-01-31\u3000', 1706659200], // ideographic spaces
    ['\u00a02024-01-31\u202f', 1706659200], // no-break spaces
    ['1969-12-31 23:59:59', -1],
    ['1970-01-01', 0],
    ['1970-01-01 00:00:00', 0],
    ['2024-02-29', 1709164800],
    ['2000-02-29', 951782400],
    ['2024-01-31 23:59:60', 1706745599], // a leap second counts as 59
    ['2024-1-5', 1704412800],
    ['2024-01-05 7:05:09', 1704438309],
    ['0001-01-01', -62135596800],
    ['2024-02-30', null],
    ['2023-02-29', null],
    ['1900-02-29', null],
    ['2024-13-01', null],
    ['2024-00-10', null],
    ['2024-01-00', null],
    ['2024/01/31', null],
    ['2024-01-31T10:00:00', null],
    ['2024-01-31 10:00', null],
    ['2024-01-31 24:00:00', null],
    ['2024-01-31 23:60:00', null],
    ['2024-01-31 23:59:61', null],
    ['2024-01-31x', null],
    ['24-01-31', null],
    ['12024-01-31', null],
    ['2024-001-31', null],
    ['２０２４-01-31', null], // full-width digits
    ['', null],
    ['   ', null],
    ['date', null],
  ])('%j gives %s', (text, seconds) => {
    expect(importDate(text)).toBe(seconds);
  });

  it('trims only white space', () => {
    expect(trimWhiteSpace('  a b  ')).toBe('a b');
    expect(trimWhiteSpace('\u3000x\u3000')).toBe('x');
    expect(trimWhiteSpace('\u200bx')).toBe('\u200bx'); // U+200B is not white space
    expect(trimWhiteSpace('\u0085')).toBe('');
    expect(trimWhiteSpace('')).toBe('');
  });
});

describe('the companions an edit writes', () => {
  it.each([
    ['a number', '-12.50', '-12.5', 'NULL'],
    ['a date', '2030-12-31', 'NULL', '1924905600'],
    ['a date and time', ' 2024-01-31 23:59:59 ', 'NULL', '1706745599'],
    ['neither', 'abc', 'NULL', 'NULL'],
    ['a number followed by text, which the import does not type', '12abc', 'NULL', 'NULL'],
    ['an empty cell', '', 'NULL', 'NULL'],
    ['a number beyond the double range', `9${'9'.repeat(400)}`, '9e999', 'NULL'],
    ['a negative one', `-9${'9'.repeat(400)}`, '-9e999', 'NULL'],
    ['a small number written with an exponent', '0.0000001', '1e-7', 'NULL'],
  ])('%s', (_, text, number, date) => {
    expect(numberLiteral(text)).toBe(number);
    expect(dateLiteral(text)).toBe(date);
    expect(rowAssignments(['col_2'], [text])).toBe(
      `"col_2" = '${text.replaceAll("'", "''")}', "col_2_real" = ${number}, "col_2_date" = ${date}`,
    );
  });

  it('writes every text first, then every number, then every date', () => {
    expect(rowAssignments(['col_3', 'col_1'], ['7', null])).toBe(
      `"col_3" = '7', "col_1" = '', "col_3_real" = 7, "col_1_real" = NULL, "col_3_date" = NULL, "col_1_date" = NULL`,
    );
  });
});
