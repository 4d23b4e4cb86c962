import { describe, expect, it } from 'vitest';
import {
  createdSheetName,
  fileNameFromPath,
  quickSaveFileName,
  shortenName,
  tabLabels,
  tableNameProblem,
} from '../src/lib/names.js';

describe('fileNameFromPath', () => {
  it.each([
    ['/home/user/data.csv', 'data.csv'],
    ['C:\\Users\\user\\売上.csv', '売上.csv'],
    ['C:\\mixed/dir\\file.txt', 'file.txt'],
    ['plain.csv', 'plain.csv'],
    ['/ends/with/slash/', ''],
    ['C:\\ends\\with\\backslash\\', ''],
    ['', ''],
  ])('%j gives %j', (path, name) => {
    expect(fileNameFromPath(path)).toBe(name);
  });
});

describe('shortenName', () => {
  it.each([
    ['sales_2024_january.csv', 'sales_202....csv'],
    ['report_without_extension', 'report_withou...'],
    ['a.extension_is_long', '....extension_is_long'],
    ['exactly16chars.c', 'exactly16chars.c'],
    ['short.csv', 'short.csv'],
    ['', ''],
  ])('%j gives %j', (name, label) => {
    expect(shortenName(name)).toBe(label);
  });

  it('keeps the label at the maximum when the extension leaves room', () => {
    expect(shortenName('sales_2024_january.csv')).toHaveLength(16);
    expect(shortenName('report_without_extension')).toHaveLength(16);
    expect(shortenName('exactly16chars.c')).toHaveLength(16);
  });

  it('counts UTF-16 code units, not characters', () => {
    // 17 code units: each of the 8 emoji is two units, plus one letter.
    const name = '😀😀😀😀😀😀😀😀x';
    expect(name.length).toBe(17);
    expect(shortenName(name)).toBe(name.slice(0, 13) + '...');
  });

  it('takes the last dot as the start of the extension', () => {
    expect(shortenName('archive.backup.2024.csv')).toBe('archive.b....csv');
  });

  it('accepts another maximum', () => {
    expect(shortenName('abcdefgh.csv', 10)).toBe('abc....csv');
  });
});

// Long names that start alike all read "sheet-num....csv" when cut after their start; their
// labels show where they differ instead.
describe('tabLabels', () => {
  it.each([
    [
      'names that differ in a number keep the number in view',
      ['sheet-number-01-quarterly.csv', 'sheet-number-02-quarterly.csv', 'sheet-number-10-quarterly.csv'],
      ['...01-qua....csv', '...02-qua....csv', '...10-qua....csv'],
    ],
    [
      'names that differ near their end show their end',
      ['report-final-v1.csv', 'report-final-v2.csv'],
      ['...-final-v1.csv', '...-final-v2.csv'],
    ],
    [
      'the whole word that differs is shown',
      ['sheet-number-01-2024-report.csv', 'sheet-number-01-2025-report.csv'],
      ['...2024-r....csv', '...2025-r....csv'],
    ],
    [
      'a name that is a longer form of another',
      ['abcdefghijklmnop-x.csv', 'abcdefghijklmnop-xy.csv'],
      ['...jklmnop-x.csv', '...klmnop-xy.csv'],
    ],
    [
      'names whose labels differ already keep them',
      ['sales_2024_january.csv', 'short.csv', 'report_without_extension'],
      ['sales_202....csv', 'short.csv', 'report_withou...'],
    ],
    [
      'the same file opened twice cannot be told apart and keeps its label',
      ['same-long-name-here.csv', 'same-long-name-here.csv'],
      ['same-long....csv', 'same-long....csv'],
    ],
    [
      'only the alike names change',
      ['sheet-number-01-a.csv', 'other-long-name-x.csv', 'sheet-number-02-a.csv'],
      ['...mber-01-a.csv', 'other-lon....csv', '...mber-02-a.csv'],
    ],
  ])('%s', (_, names, labels) => {
    const got = tabLabels(names);
    expect(got).toEqual(labels);
    for (const label of got) expect(label.length).toBeLessThanOrEqual(16);
  });
});

describe('created sheet and quick-save names', () => {
  it('names a created sheet by its size', () => {
    expect(createdSheetName(5, 100)).toBe('新しいシート (5列×100行)');
  });

  it.each([
    ['data.csv', 'data.csv'],
    ['data.CSV', 'data.CSV.csv'],
    ['新しいシート (5列×100行)', '新しいシート (5列×100行).csv'],
    ['notes.txt', 'notes.txt.csv'],
    ['', '.csv'],
  ])('a sheet named %j is saved as %j', (name, file) => {
    expect(quickSaveFileName(name)).toBe(file);
  });
});

describe('tableNameProblem', () => {
  it.each([
    ['', /空/],
    ['   ', /空/],
    ['sqlite_master', /sqlite_/],
    ['SQLite_stat1', /sqlite_/],
  ])('refuses %j before anything is sent', (name, why) => {
    expect(tableNameProblem(name)).toMatch(why);
  });

  it.each(['T1', 'my sheet', 'a"b', 'mysqlite_x', ' sqlite_lead'])('lets %j through to the database', (name) => {
    expect(tableNameProblem(name)).toBeNull();
  });
});
