import { describe, expect, it } from 'vitest';
import { closeQuestion, tabCloseQuestion } from '../src/lib/closeQuestion.js';
import { emptyWork, workReducer } from '../src/lib/unsavedWork.js';

const files = [
  { key: 'k1', table: 'T1', name: 'a.csv' },
  { key: 'k2', table: 'T2', name: 'b.csv' },
];
const run = (actions) => actions.reduce(workReducer, emptyWork);
const none = { unapplied: [], unsaved: [], exporting: [], consoleRunning: false, consoleOther: false };

describe('closeQuestion', () => {
  it.each([
    ['nothing to lose closes at once', [], {}, null],
    [
      'edits not applied name their sheet',
      [{ type: 'pending', key: 'k2', count: 3 }],
      {},
      { ...none, unapplied: ['b.csv'] },
    ],
    [
      'an open cell editor counts as not applied',
      [{ type: 'editing', key: 'k1', open: true }],
      {},
      { ...none, unapplied: ['a.csv'] },
    ],
    [
      'applied changes only in memory name theirs',
      [{ type: 'applied', key: 'k1' }],
      {},
      { ...none, unsaved: ['a.csv'] },
    ],
    ['applied changes are held by the file in file mode', [{ type: 'applied', key: 'k1' }], { inFile: true }, null],
    [
      'both at once',
      [
        { type: 'pending', key: 'k1', count: 1 },
        { type: 'applied', key: 'k2' },
      ],
      {},
      { ...none, unapplied: ['a.csv'], unsaved: ['b.csv'] },
    ],
    [
      'a count of 0 and a closed sheet count for nothing',
      [
        { type: 'pending', key: 'k1', count: 0 },
        { type: 'applied', key: 'k9' },
      ],
      {},
      null,
    ],
    [
      'a console change of a sheet',
      [{ type: 'console', keys: ['k2'], other: false }],
      {},
      { ...none, unsaved: ['b.csv'] },
    ],
    [
      'a console change of another table',
      [{ type: 'console', keys: [], other: true }],
      {},
      { ...none, consoleOther: true },
    ],
    [
      'another table changed in the console is in the file in file mode',
      [{ type: 'console', keys: [], other: true }],
      { inFile: true },
      null,
    ],
    [
      'a console statement still running',
      [{ type: 'consoleRunning', running: true }],
      { inFile: true },
      { ...none, consoleRunning: true },
    ],
    [
      'an export still being written, also in file mode',
      [{ type: 'exportStarted', key: 'k1', path: '/o.csv', whole: true }],
      { inFile: true },
      { ...none, exporting: ['a.csv'] },
    ],
    [
      'an export of a sheet closed since',
      [{ type: 'exportStarted', key: 'k7', path: '/o.csv', whole: true }],
      {},
      { ...none, exporting: [''] },
    ],
  ])('%s', (_, actions, mode, expected) => {
    expect(closeQuestion(files, run(actions), mode)).toEqual(expected);
  });
});

describe('tabCloseQuestion', () => {
  it.each([
    ['a sheet never changed closes at once', [], {}, null],
    ['applied changes in memory', [{ type: 'applied', key: 'k1' }], {}, ['a.csv']],
    ['console changes in memory', [{ type: 'console', keys: ['k1'] }], {}, ['a.csv']],
    ['in file mode they are in the file', [{ type: 'applied', key: 'k1' }], { inFile: true }, null],
    ['another sheet changed', [{ type: 'applied', key: 'k2' }], {}, null],
    [
      'saved whole since',
      [
        { type: 'applied', key: 'k1' },
        { type: 'exportStarted', key: 'k1', path: '/a', whole: true },
        { type: 'exportFinished' },
      ],
      {},
      null,
    ],
  ])('%s', (_, actions, mode, unsaved) => {
    const ask = tabCloseQuestion(files[0], run(actions), mode);
    expect(ask?.unsaved ?? null).toEqual(unsaved);
    if (ask) expect(ask.sheet).toBe('a.csv');
  });
});
