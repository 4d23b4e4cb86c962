import { describe, expect, it } from 'vitest';
import { consoleChange, emptyWork, runningExports, sheetLosses, workReducer } from '../src/lib/unsavedWork.js';

const run = (actions, state = emptyWork) => actions.reduce(workReducer, state);
const applied = (key) => ({ type: 'applied', key });
const started = (key, path, whole = true) => ({ type: 'exportStarted', key, path, whole });

describe('the record of unsaved work', () => {
  it.each([
    ['nothing', [], null],
    [
      'edits pending',
      [{ type: 'pending', key: 'k', count: 2 }],
      { pending: 2, editing: false, unsaved: false, exporting: 0 },
    ],
    [
      'pending edits applied, so none pending and the change unsaved',
      [{ type: 'pending', key: 'k', count: 2 }, applied('k'), { type: 'pending', key: 'k', count: 0 }],
      { pending: 0, editing: false, unsaved: true, exporting: 0 },
    ],
    [
      'an editor opened and closed again',
      [
        { type: 'editing', key: 'k', open: true },
        { type: 'editing', key: 'k', open: false },
      ],
      null,
    ],
    [
      'a console change',
      [{ type: 'console', keys: ['k'] }],
      { pending: 0, editing: false, unsaved: true, exporting: 0 },
    ],
    ['saved whole: the export ends', [applied('k'), started('k', '/a'), { type: 'exportFinished', path: '/a' }], null],
    [
      'an export of one page saves nothing',
      [applied('k'), started('k', '/a', false), { type: 'exportFinished' }],
      { pending: 0, editing: false, unsaved: true, exporting: 0 },
    ],
    [
      'a failed export saves nothing',
      [applied('k'), started('k', '/a'), { type: 'exportFailed', path: '/a' }],
      { pending: 0, editing: false, unsaved: true, exporting: 0 },
    ],
    ['an export still running', [started('k', '/a')], { pending: 0, editing: false, unsaved: false, exporting: 1 }],
    [
      'a storage switch keeps pending edits and takes the applied ones along',
      [applied('k'), { type: 'pending', key: 'k', count: 1 }, { type: 'switched' }],
      { pending: 1, editing: false, unsaved: false, exporting: 0 },
    ],
    ['removed', [applied('k'), { type: 'removed', key: 'k' }], null],
    ['closed: only open keys are kept', [applied('k'), applied('j'), { type: 'keep', keys: ['j'] }], null],
  ])('%s', (_, actions, expected) => {
    expect(sheetLosses(run(actions), 'k')).toEqual(expected);
  });

  it('changes made after a save count again', () => {
    const state = run([applied('k'), started('k', '/a'), { type: 'exportFinished', path: '/a' }, applied('k')]);
    expect(sheetLosses(state, 'k')?.unsaved).toBe(true);
  });

  it('ends the export that names its path, else the oldest', () => {
    const state = run([started('a', '/1'), started('b', '/2'), started('c', '/3')]);
    const named = run([{ type: 'exportFinished', path: '/2' }], state);
    expect(runningExports(named).map((e) => e.key)).toEqual(['a', 'c']);
    const oldest = run([{ type: 'exportFinished' }], state);
    expect(runningExports(oldest).map((e) => e.key)).toEqual(['b', 'c']);
    expect(runningExports(state, 'b').map((e) => e.path)).toEqual(['/2']);
  });

  it('leaves the record the same object when nothing changes', () => {
    const state = run([{ type: 'pending', key: 'k', count: 1 }]);
    expect(workReducer(state, { type: 'pending', key: 'k', count: 1 })).toBe(state);
    expect(workReducer(state, { type: 'keep', keys: ['k'] })).toBe(state);
    expect(workReducer(state, { type: 'consoleRunning', running: false })).toBe(state);
  });

  it('is kept by key, so a rename of the table forgets nothing', () => {
    const before = [{ key: 'k', table: 'T1', name: 'a.csv' }];
    const after = [{ key: 'k', table: 'sales', name: 'a.csv' }];
    const state = run([applied('k')]);
    expect(sheetLosses(state, after[0].key)).not.toBeNull();
    // A console change names tables; the one renamed is found by its new name.
    expect(consoleChange(after, ['sales'])).toEqual({ type: 'console', keys: ['k'], other: false });
    expect(consoleChange(before, ['sales', 'notes'])).toEqual({ type: 'console', keys: [], other: true });
  });

  it('knows that a console statement runs, and another table it wrote', () => {
    const state = run([{ type: 'consoleRunning', running: true }, consoleChange([], ['made'])]);
    expect(state.consoleRunning).toBe(true);
    expect(state.other).toBe(true);
    expect(run([{ type: 'switched' }], state).other).toBe(false);
  });
});
