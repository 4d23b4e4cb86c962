import { describe, expect, it, vi } from 'vitest';
import {
  EDITOR_TAB,
  ERROR_TAB,
  columnCount,
  consoleReducer,
  initialConsoleState,
  isRunnable,
  rowCount,
  runConsoleQuery,
  tabIndexFromKey,
  tabKey,
} from '../src/lib/consoleState.js';

describe('run rules', () => {
  it.each([
    ['', false],
    ['   ', false],
    ['\n\t  \r\n', false],
    ['\u3000', false], // an ideographic space is a blank too
    ['SELECT 1', true],
    ['  SELECT 1  ', true],
    ['-- only a comment', true], // sent: the native side answers it with its own error
    [undefined, false],
    [null, false],
  ])('isRunnable(%j) is %s', (text, expected) => {
    expect(isRunnable(text)).toBe(expected);
  });
});

describe('tab keys', () => {
  it.each([
    [EDITOR_TAB, 'tab--1'],
    [ERROR_TAB, 'tab--2'],
    [0, 'tab-0'],
    [1, 'tab-1'],
    [12, 'tab-12'],
  ])('index %i has key %s and back', (index, key) => {
    expect(tabKey(index)).toBe(key);
    expect(tabIndexFromKey(key)).toBe(index);
  });

  it.each([null, undefined, '', 'tab-', 'tab--3', 'tab-x', 'editor', 'tab-1.5'])(
    'an unknown key %j selects the editor',
    (key) => {
      expect(tabIndexFromKey(key)).toBe(EDITOR_TAB);
    },
  );
});

describe("badges' counts", () => {
  it.each([
    ['no rows', [], 0, 0],
    [
      'three rows of two',
      [
        ['1', 'a'],
        ['2', 'b'],
        ['3', ''],
      ],
      3,
      2,
    ],
    ['one row of five', [['1', 'a', '', '2.5', '[1, 2]']], 1, 5],
    ['a row without values', [[]], 1, 0],
    ['not an answer', undefined, 0, 0],
  ])('%s: %i rows, %i columns', (_name, answer, rows, columns) => {
    expect(rowCount(answer)).toBe(rows);
    expect(columnCount(answer)).toBe(columns);
  });

  it('counts columns from the first row only', () => {
    expect(columnCount([['a'], ['b', 'c', 'd']])).toBe(1);
  });
});

describe('console state changes', () => {
  const first = [['1']];
  const second = [
    ['a', 'b'],
    ['c', 'd'],
  ];

  it('starts on the editor with nothing', () => {
    expect(initialConsoleState).toEqual({ results: [], activeTab: -1, elapsedMs: 0, failure: null });
  });

  it('appends answers in arrival order and makes the newest tab active', () => {
    let state = consoleReducer(initialConsoleState, { type: 'answer', answer: first, elapsedMs: 5 });
    expect(state).toEqual({ results: [first], activeTab: 0, elapsedMs: 5, failure: null });
    state = consoleReducer(state, { type: 'select', index: EDITOR_TAB });
    state = consoleReducer(state, { type: 'answer', answer: second, elapsedMs: 9 });
    expect(state.results).toEqual([first, second]);
    expect(state.activeTab).toBe(1);
    expect(state.elapsedMs).toBe(9);
  });

  it('never changes the state it was given', () => {
    const before = consoleReducer(initialConsoleState, {
      type: 'answer',
      answer: first,
      elapsedMs: 1,
    });
    const snapshot = structuredClone(before);
    consoleReducer(before, { type: 'answer', answer: second, elapsedMs: 2 });
    consoleReducer(before, { type: 'select', index: EDITOR_TAB });
    expect(before).toEqual(snapshot);
    expect(initialConsoleState.results).toEqual([]);
  });

  it('clearResults drops every answer, selects the editor and resets the time', () => {
    let state = consoleReducer(initialConsoleState, { type: 'answer', answer: first, elapsedMs: 3 });
    state = consoleReducer(state, { type: 'answer', answer: second, elapsedMs: 4 });
    state = consoleReducer(state, { type: 'failed', message: 'no such table: nope' });
    expect(consoleReducer(state, { type: 'clear' })).toEqual({
      results: [],
      activeTab: -1,
      elapsedMs: 0,
      failure: null,
    });
  });

  it('shows a failure in a tab of its own until the next answer, keeping the earlier answers', () => {
    let state = consoleReducer(initialConsoleState, { type: 'answer', answer: first, elapsedMs: 3 });
    state = consoleReducer(state, { type: 'failed', message: 'near "SELEC": syntax error' });
    expect(state).toEqual({
      results: [first],
      activeTab: ERROR_TAB,
      elapsedMs: 3,
      failure: 'near "SELEC": syntax error',
    });
    state = consoleReducer(state, { type: 'failed', message: 'no such table: nope' });
    expect(state.failure).toBe('no such table: nope');
    state = consoleReducer(state, { type: 'answer', answer: second, elapsedMs: 4 });
    expect(state).toEqual({ results: [first, second], activeTab: 1, elapsedMs: 4, failure: null });
  });

  it('selecting a tab keeps the answers and the time', () => {
    let state = consoleReducer(initialConsoleState, { type: 'answer', answer: first, elapsedMs: 3 });
    state = consoleReducer(state, { type: 'select', index: EDITOR_TAB });
    expect(state).toEqual({ results: [first], activeTab: -1, elapsedMs: 3, failure: null });
  });

  it('ignores an unknown change', () => {
    const state = consoleReducer(initialConsoleState, { type: 'answer', answer: first, elapsedMs: 3 });
    expect(consoleReducer(state, { type: 'bogus' })).toBe(state);
  });
});

// A promise whose settling the test decides.
function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function hooks(overrides = {}) {
  let clock = 1000;
  const calls = [];
  return {
    calls,
    advance: (ms) => {
      clock += ms;
    },
    deps: {
      invoke: vi.fn(),
      now: () => clock,
      onStart: () => calls.push(['start']),
      onAnswer: (answer, elapsed) => calls.push(['answer', answer, elapsed]),
      onFailure: (message) => calls.push(['failure', message]),
      onSettled: () => calls.push(['settled']),
      log: (...args) => calls.push(['log', ...args]),
      ...overrides,
    },
  };
}

describe('runConsoleQuery', () => {
  it.each(['', '  ', '\n'])('a blank text %j does nothing at all', async (text) => {
    const h = hooks();
    await runConsoleQuery(text, h.deps);
    expect(h.deps.invoke).not.toHaveBeenCalled();
    expect(h.calls).toEqual([]);
  });

  it('sends the text exactly as typed and reports the answer with its time', async () => {
    const h = hooks();
    const call = deferred();
    h.deps.invoke.mockReturnValue(call.promise);
    const run = runConsoleQuery('  SELECT 1;\n', h.deps);
    expect(h.deps.invoke).toHaveBeenCalledWith('invoke_query_console', { query: '  SELECT 1;\n', withChanges: true });
    expect(h.calls).toEqual([['start']]);
    h.advance(42);
    call.resolve([['1']]);
    await run;
    expect(h.calls).toEqual([['start'], ['answer', [['1']], 42], ['settled']]);
  });

  it('a rejection adds no answer, is logged and reported, and still settles', async () => {
    const h = hooks();
    h.deps.invoke.mockRejectedValue('no such table: nope');
    await expect(runConsoleQuery('SELECT * FROM nope', h.deps)).resolves.toBeUndefined();
    expect(h.calls).toEqual([
      ['start'],
      ['log', 'クエリ実行エラー:', 'no such table: nope'],
      ['failure', 'no such table: nope'],
      ['settled'],
    ]);
  });

  it('a second run may start before the first has settled; answers keep arrival order', async () => {
    const h = hooks();
    const slow = deferred();
    const fast = deferred();
    h.deps.invoke.mockReturnValueOnce(slow.promise).mockReturnValueOnce(fast.promise);
    const one = runConsoleQuery('SELECT 1', h.deps);
    const two = runConsoleQuery('SELECT 2', h.deps);
    expect(h.deps.invoke).toHaveBeenCalledTimes(2);
    h.advance(10);
    fast.resolve([['2']]);
    await two;
    h.advance(10);
    slow.resolve([['1']]);
    await one;
    expect(h.calls).toEqual([
      ['start'],
      ['start'],
      ['answer', [['2']], 10],
      ['settled'],
      ['answer', [['1']], 20],
      ['settled'],
    ]);
  });
});
