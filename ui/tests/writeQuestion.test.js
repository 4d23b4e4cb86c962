import { describe, expect, it } from 'vitest';
import { writtenNotice } from '../src/lib/writeQuestion.js';

describe('the notice of a written file', () => {
  it.each([
    ['save', 'none', 'CSVを保存しました'],
    ['save', 'apply', 'CSVを保存しました（反映した変更を含みます）'],
    ['save', 'stored', 'CSVを保存しました（反映していない変更は含まれていません）'],
    ['export', 'none', null],
    ['export', 'apply', 'CSVを書き出しました（反映した変更を含みます）'],
    ['export', 'stored', 'CSVを書き出しました（反映していない変更は含まれていません）'],
  ])('%s after %s', (kind, written, expected) => {
    expect(writtenNotice(kind, written)).toBe(expected);
  });
});
