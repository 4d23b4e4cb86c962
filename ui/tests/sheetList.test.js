import { describe, expect, it } from 'vitest';
import { activeAfterRemoval, applyListRule, initialSheetState, sheetListReducer } from '../src/lib/sheetList.js';

const sheet = (table, status = 'loaded', name = `${table}.csv`) => ({ table, name, status });
const run = (actions, state = initialSheetState) => actions.reduce(sheetListReducer, state);
const added = (table, status = 'loading', name = `${table}.csv`) => ({ type: 'added', table, name, status });
const opened = (table) => ({ type: 'opened', table });

describe('list rule', () => {
  it.each([
    [[], '', ''],
    [[], 'Tgone', 'Tgone'],
    [[sheet('Ta'), sheet('Tb')], '', 'Ta'],
    [[sheet('Ta'), sheet('Tb')], 'Tb', 'Tb'],
    [[sheet('Ta'), sheet('Tb')], 'Tzz', 'Ta'],
  ])('files %j with active %j gives %j', (files, active, expected) => {
    expect(applyListRule(files, active)).toBe(expected);
  });

  it('makes the first sheet added active and keeps it when more are added', () => {
    const state = run([added('Ta'), added('Tb'), added('Tc', 'loaded')]);
    expect(state.files.map((file) => file.table)).toEqual(['Ta', 'Tb', 'Tc']);
    expect(state.active).toBe('Ta');
  });

  it('adds a path opened twice as two entries', () => {
    const state = run([added('Ta', 'loading', 'x.csv'), added('Tb', 'loading', 'x.csv')]);
    expect(state.files.map((file) => file.name)).toEqual(['x.csv', 'x.csv']);
  });

  it('never changes the list in place', () => {
    const before = run([added('Ta')]);
    const files = before.files;
    const entry = files[0];
    const after = sheetListReducer(before, opened('Ta'));
    expect(after.files).not.toBe(files);
    expect(after.files[0]).not.toBe(entry);
    expect(entry.status).toBe('loading');
  });
});

describe('emit-open', () => {
  it('marks the entry loaded, with a new record also when it was loaded already', () => {
    const state = run([added('Ta'), added('Tb', 'loaded')]);
    const created = state.files[1];
    const next = run([opened('Ta'), opened('Tb')], state);
    expect(next.files.map((file) => file.status)).toEqual(['loaded', 'loaded']);
    expect(next.files[1]).not.toBe(created);
    expect(next.files[1]).toEqual(created);
  });

  it('is held when it comes before the answer, so the entry still ends up loaded', () => {
    const state = run([opened('Ta'), added('Ta')]);
    expect(state.files).toMatchObject([sheet('Ta')]);
    expect(state.openedEarly).toEqual([]);
  });

  it('changes no entry for a table not in the list', () => {
    const state = run([added('Ta')]);
    const next = sheetListReducer(state, opened('Tzz'));
    expect(next.files).toBe(state.files);
    expect(next.active).toBe('Ta');
  });

  it('keeps later entries loading when only an early event of another table came', () => {
    const state = run([opened('Tx'), added('Ta'), added('Tx')]);
    expect(state.files.map((file) => [file.table, file.status])).toEqual([
      ['Ta', 'loading'],
      ['Tx', 'loaded'],
    ]);
  });
});

describe('emit-error', () => {
  it('marks a sheet of the list failed, with the reason, and names it in the toast', () => {
    const state = run([added('Ta', 'loading', 'broken.csv'), { type: 'failed', table: 'Ta', message: 'disk full' }]);
    expect(state.files).toMatchObject([{ ...sheet('Ta', 'failed', 'broken.csv'), failure: 'disk full' }]);
    expect(state.errors).toEqual([
      { id: 1, table: 'Ta', name: 'broken.csv', file: '', message: 'disk full', action: 'read' },
    ]);
    // The "emit-open" that follows a failed import leaves it failed.
    expect(sheetListReducer(state, opened('Ta')).files[0].status).toBe('failed');
  });

  it.each([
    [
      'an import of the sheet still loading',
      [added('Ta', 'loading', 'a.csv')],
      { path: '/in/a.csv', file: 'a.csv' },
      'read',
      'failed',
    ],
    [
      'an export of a loaded sheet',
      [{ type: 'added', table: 'Ta', name: 'a.csv', status: 'loaded', path: '/in/a.csv' }],
      { path: '/out/b.csv', file: 'b.csv' },
      'export',
      'loaded',
    ],
    ['the building of a new sheet', [added('Ta', 'loaded', '新しいシート (5列×100行)')], {}, 'create', 'failed'],
    [
      'an export of a new sheet',
      [added('Ta', 'loaded', '新しいシート (5列×100行)')],
      { path: '/out/b.csv', file: 'b.csv' },
      'export',
      'loaded',
    ],
    ['nothing yet for a table not in the list', [], { path: '/in/a.csv', file: 'a.csv' }, undefined, undefined],
    ['an action named by the caller', [added('Ta', 'loaded', 'a.csv')], { action: 'apply' }, 'apply', 'loaded'],
  ])('tells %s by its payload', (_, before, payload, action, status) => {
    const state = run([...before, { type: 'failed', table: 'Ta', message: 'm', ...payload }]);
    expect(state.errors[0].action).toBe(action);
    expect(state.files[0]?.status).toBe(status);
  });

  it('keeps the target of a failed export of an open sheet beside its name', () => {
    const state = run([
      added('Ta', 'loaded', 'a.csv'),
      { type: 'failed', table: 'Ta', file: 'out.csv', message: 'denied' },
    ]);
    expect(state.errors[0]).toMatchObject({ name: 'a.csv', file: 'out.csv', message: 'denied' });
    expect(state.files).toMatchObject([sheet('Ta', 'loaded', 'a.csv')]);
  });

  it('leaves a loaded sheet the same record, so that its view keeps unapplied edits', () => {
    const before = run([added('Ta', 'loaded', 'a.csv'), added('Tb', 'loading', 'b.csv')]);
    const after = sheetListReducer(before, { type: 'failed', table: 'Ta', file: 'out.csv', message: 'denied' });
    expect(after.files).toBe(before.files);
    expect(after.files[0]).toBe(before.files[0]);
    expect(after.active).toBe('Ta');
    // The failed import of the sheet still loading marks that one alone.
    const failed = sheetListReducer(after, { type: 'failed', table: 'Tb', message: 'disk full' });
    expect(failed.files[0]).toBe(before.files[0]);
    expect(failed.files[1]).toMatchObject({ ...sheet('Tb', 'failed', 'b.csv'), failure: 'disk full' });
    expect(failed.errors).toHaveLength(2);
  });

  it('keeps a sheet still importing loading when an export of it fails', () => {
    const before = run([{ type: 'added', table: 'Ta', name: 'a.csv', status: 'loading', path: '/in/a.csv' }]);
    const exported = sheetListReducer(before, {
      type: 'failed',
      table: 'Ta',
      file: 'out.csv',
      path: '/out/out.csv',
      message: 'denied',
    });
    expect(exported.files).toBe(before.files);
    expect(exported.files[0].status).toBe('loading');
    expect(exported.errors[0]).toMatchObject({ name: 'a.csv', file: 'out.csv', message: 'denied' });
    // Its own import's failure names the imported file and ends the loading.
    const failed = sheetListReducer(exported, {
      type: 'failed',
      table: 'Ta',
      file: 'a.csv',
      path: '/in/a.csv',
      message: 'bad',
    });
    expect(failed.files[0]).toMatchObject({ table: 'Ta', status: 'failed', failure: 'bad' });
  });

  it('shows the file name of an export', () => {
    const state = run([{ type: 'failed', table: 'Ta', file: 'out.csv', message: 'denied' }]);
    expect(state.errors.map((error) => [error.name || error.file, error.message])).toEqual([['out.csv', 'denied']]);
  });

  it('shows the message alone for a table not in the list, and names it once its answer comes', () => {
    const early = run([{ type: 'failed', table: 'Ta', message: 'Is a directory' }]);
    expect(early.errors[0]).toMatchObject({ name: '', file: '', message: 'Is a directory' });
    const later = sheetListReducer(early, added('Ta', 'loading', 'folder'));
    expect(later.files).toMatchObject([{ ...sheet('Ta', 'failed', 'folder'), failure: 'Is a directory' }]);
    expect(later.errors[0]).toMatchObject({ name: 'folder', message: 'Is a directory', action: 'read' });
  });

  it('keeps every toast until it is closed, each by its own id', () => {
    const state = run([
      { type: 'failed', message: 'one' },
      { type: 'failed', message: 'two' },
      { type: 'dismissError', id: 1 },
    ]);
    expect(state.errors.map((error) => [error.id, error.message])).toEqual([[2, 'two']]);
  });

  it('names a refused new sheet', () => {
    const state = run([{ type: 'failed', name: '新しいシート (700列×5行)', message: 'too many fields' }]);
    expect(state.errors[0]).toMatchObject({ name: '新しいシート (700列×5行)', message: 'too many fields' });
    expect(state.files).toEqual([]);
  });
});

describe('removal rule', () => {
  const three = [sheet('Ta'), sheet('Tb'), sheet('Tc')];

  it.each([
    ['the only sheet', [sheet('Ta')], 'Ta', 'Ta', ''],
    ['the active first sheet', three, 'Ta', 'Ta', 'Tb'],
    ['the active middle sheet', three, 'Tb', 'Tb', 'Ta'],
    ['the active last sheet', three, 'Tc', 'Tc', 'Ta'],
    ['another sheet', three, 'Ta', 'Tc', 'Ta'],
  ])('closing %s', (_, files, active, table, expected) => {
    const remaining = files.filter((file) => file.table !== table);
    expect(activeAfterRemoval(remaining, files, active, table)).toBe(expected);
  });

  it('uses the latest list for the first remaining sheet', () => {
    const clicked = [sheet('Ta'), sheet('Tb')];
    // A sheet answered between the click and the answer of the removal is kept.
    const latest = [sheet('Tb'), sheet('Tn')];
    expect(activeAfterRemoval(latest, clicked, 'Ta', 'Ta')).toBe('Tb');
  });

  it('applies a close and a late answer that arrive together', () => {
    const clicked = run([added('Ta', 'loaded'), added('Tb', 'loaded')]);
    const state = run(
      [
        added('Tc', 'loading'),
        { type: 'update', update: (prev) => prev.filter((file) => file.table !== 'Ta') },
        {
          type: 'activate',
          table: (latest) => activeAfterRemoval(latest, clicked.files, clicked.active, 'Ta'),
        },
      ],
      clicked,
    );
    expect(state.files.map((file) => file.table)).toEqual(['Tb', 'Tc']);
    expect(state.active).toBe('Tb');
  });

  it('brings back the empty list after the last close, and the next sheet becomes active', () => {
    const state = run([
      added('Ta', 'loaded'),
      { type: 'update', update: (prev) => prev.filter((file) => file.table !== 'Ta') },
      { type: 'activate', table: (latest) => activeAfterRemoval(latest, [sheet('Ta')], 'Ta', 'Ta') },
    ]);
    expect(state.files).toEqual([]);
    expect(state.active).toBe('');
    expect(sheetListReducer(state, added('Tb', 'loaded')).active).toBe('Tb');
  });
});

describe('updates from the grid view', () => {
  it('lets the active choice follow a renamed table', () => {
    const state = run([added('Ta', 'loaded'), added('Tb', 'loaded'), { type: 'activate', table: 'Tb' }]);
    const next = sheetListReducer(state, {
      type: 'update',
      update: (prev) => prev.map((file) => (file.table === 'Tb' ? { ...file, table: 'sales' } : file)),
    });
    expect(next.files.map((file) => file.table)).toEqual(['Ta', 'sales']);
    expect(next.active).toBe('sales');
    // The key that the record of unsaved work knows the sheet by stays with it.
    expect(next.files.map((file) => file.key)).toEqual(state.files.map((file) => file.key));
  });

  it('gives every entry its own key, also the same file opened twice and after a close', () => {
    const state = run([added('Ta'), added('Tb'), { type: 'update', update: (prev) => prev.slice(1) }, added('Ta')]);
    const keys = state.files.map((file) => file.key);
    expect(keys.every((key) => typeof key === 'string' && key.length > 0)).toBe(true);
    expect(new Set(keys).size).toBe(2);
    expect(keys).not.toContain(run([added('Ta')]).files[0].key);
  });

  it('keeps the active sheet when another one is renamed', () => {
    const state = run([added('Ta', 'loaded'), added('Tb', 'loaded')]);
    const next = sheetListReducer(state, {
      type: 'update',
      update: (prev) => prev.map((file) => (file.table === 'Tb' ? { ...file, table: 'other' } : file)),
    });
    expect(next.active).toBe('Ta');
  });

  it('chooses the first sheet when asked for a table that is not open', () => {
    const state = run([added('Ta', 'loaded'), added('Tb', 'loaded'), { type: 'activate', table: 'Tq' }]);
    expect(state.active).toBe('Ta');
  });
});
