import { describe, expect, it } from 'vitest';
import { buildFilters, buildOrder } from '../src/lib/queryArgs.js';

const col = (n, extra = {}) => ({ origin: `col_${n}`, name: 'X', index: n - 1, enable: true, width: 150, ...extra });

describe('buildOrder', () => {
  it.each([
    ['string', { col_1: 'asc' }],
    ['real', { col_1_real: 'asc' }],
    ['date', { col_1_date: 'asc' }],
    ['other', {}],
  ])('sort type %s', (sortType, expected) => {
    expect(buildOrder([col(1, { sorting: { sortOrder: 'asc', sortType } }), col(2)])).toEqual(expected);
  });

  it('sends no sort of a hidden column and nothing for an unsorted sheet', () => {
    expect(buildOrder([col(1, { enable: false, sorting: { sortOrder: 'desc', sortType: 'real' } })])).toEqual({});
    expect(buildOrder([col(1), col(2)])).toEqual({});
  });
});

describe('buildFilters', () => {
  it.each([
    [
      { operator: '=', value: 'abc' },
      { column: 'col_1', operator: '=', value: "'abc'" },
    ],
    [
      { operator: '<>', value: '' },
      { column: 'col_1', operator: '<>', value: "''" },
    ],
    [
      { operator: 'LIKE', value: '50%' },
      { column: 'col_1', operator: 'LIKE', value: "'%50%%'" },
    ],
    [
      { operator: '>', value: '10' },
      { column: 'col_1_real', operator: '>', value: "'10'" },
    ],
    [
      { operator: '<', value: '10', compareType: 'real' },
      { column: 'col_1_real', operator: '<', value: "'10'" },
    ],
    [
      { operator: '>', value: 'm', compareType: 'string' },
      { column: 'col_1', operator: '>', value: "'m'" },
    ],
    [
      { operator: '=', value: "O'Brien\\" },
      { column: 'col_1', operator: '=', value: "'O''Brien\\'" },
    ],
  ])('%j', (condition, filter) => {
    expect(buildFilters([col(1, { filters: [condition] })])).toEqual([filter]);
  });

  it('drops unknown operators and keeps every column, hidden ones too, in list order', () => {
    const list = [
      col(2, {
        enable: false,
        filters: [
          { operator: '=', value: 'a' },
          { operator: 'BETWEEN', value: 'x' },
        ],
      }),
      col(1, { filters: [{ operator: 'LIKE', value: 'b' }] }),
      col(3),
    ];
    expect(buildFilters(list)).toEqual([
      { column: 'col_2', operator: '=', value: "'a'" },
      { column: 'col_1', operator: 'LIKE', value: "'%b%'" },
    ]);
  });
});
