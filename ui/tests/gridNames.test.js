import { describe, expect, it } from 'vitest';
import { letterName } from '../src/lib/letterName.js';
import { namesFromFirstRow } from '../src/lib/headerRowNames.js';

describe('letterName', () => {
  it.each([
    [0, 'A'],
    [25, 'Z'],
    [26, 'AA'],
    [27, 'AB'],
    [701, 'ZZ'],
    [702, 'AAA'],
  ])('position %i is %s', (p, name) => {
    expect(letterName(p)).toBe(name);
  });
});

describe('namesFromFirstRow', () => {
  const list = [
    { origin: 'col_1', name: 'A', enable: true },
    { origin: 'col_2', name: 'B', enable: false },
    { origin: 'col_3', name: 'C', enable: true },
    { origin: 'col_4', name: 'D', enable: true },
    { origin: 'col_5', name: 'E', enable: true },
  ];

  it('names shown columns in order from non-empty cells only', () => {
    const out = namesFromFirstRow(list, ['id', 'price', '', null]);
    expect(out.map((e) => e.name)).toEqual(['id', 'B', 'price', 'D', 'E']);
  });

  it('keeps a hidden column entry and name, and leaves the input list alone', () => {
    const out = namesFromFirstRow(list, ['x']);
    expect(out[1]).toBe(list[1]);
    expect(list[0].name).toBe('A');
  });

  it('takes nothing when there is no first row', () => {
    expect(namesFromFirstRow(list, undefined).map((e) => e.name)).toEqual(['A', 'B', 'C', 'D', 'E']);
  });
});
