import { describe, expect, it } from 'vitest';
import { closeQuestion } from '../src/lib/closeQuestion.js';

const files = [
  { table: 'T1', name: 'a.csv' },
  { table: 'T2', name: 'b.csv' },
];

describe('closeQuestion', () => {
  it.each([
    ['nothing to lose closes at once', {}, [], null],
    ['edits not applied name their sheet', { T2: 3 }, [], { unapplied: ['b.csv'], unsaved: [] }],
    ['applied changes only in memory name theirs', {}, ['T1'], { unapplied: [], unsaved: ['a.csv'] }],
    ['both at once', { T1: 1 }, ['T2'], { unapplied: ['a.csv'], unsaved: ['b.csv'] }],
    ['a count of 0 and a closed sheet count for nothing', { T1: 0 }, ['T9'], null],
  ])('%s', (_, pending, unsaved, expected) => {
    expect(closeQuestion(files, pending, new Set(unsaved))).toEqual(expected);
  });
});
