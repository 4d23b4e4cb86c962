import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { createRoot } from 'react-dom/client';

// The native channel, the code editor and the grid are replaced: the editor by a text area
// that records the key bindings made on it, the grid by a list of its rows.
// The console reads its answers' text (invokeText); here that text is the mocked answer's.
vi.mock('../src/client/index.js', () => {
  const invoke = vi.fn();
  const invokeText = (command, args) =>
    Promise.resolve(invoke(command, args)).then((answer) => JSON.stringify(answer ?? null));
  return { invoke, invokeText };
});
vi.mock('../src/lib/consoleMonaco.js', () => ({}));
const editors = vi.hoisted(() => []);
vi.mock('@monaco-editor/react', async () => {
  const { useEffect } = await import('react');
  const monaco = { KeyMod: { CtrlCmd: 2048 }, KeyCode: { Enter: 3 } };
  return {
    default: function FakeEditor({ value, onChange, onMount, language, options, height }) {
      useEffect(() => {
        const editor = { commands: new Map(), language, options, height, change: (v) => onChange(v) };
        editor.addCommand = (keys, fn) => editor.commands.set(keys, fn);
        editors.push(editor);
        onMount(editor, monaco);
        // eslint-disable-next-line react-hooks/exhaustive-deps -- made once, as the real editor is
      }, []);
      return <textarea data-testid="editor" value={value} onChange={(e) => onChange(e.target.value)} />;
    },
  };
});
vi.mock('../src/components/SqlConsole/ResultGrid.jsx', () => ({
  default: ({ data }) => <pre data-testid="grid">{JSON.stringify(data)}</pre>,
}));

const { invoke } = await import('../src/client/index.js');
const { default: SqlConsole } = await import('../src/components/SqlConsole/SqlConsole.jsx');

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
const CTRL_ENTER = 2048 | 3;

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

let container;
let root;

const $ = (selector) => container.querySelector(selector);
const text = (selector) => $(selector)?.textContent ?? null;
const tabs = () => [...container.querySelectorAll('#sql-editor-tabs [role="tab"]')];
const tabTitles = () => tabs().map((t) => t.textContent);
const activeTabTitle = () => tabs().find((t) => t.classList.contains('active'))?.textContent;
const runButton = () => $('[data-testid="run-button"]');

// Types into the fake editor the way React sees a user's input.
async function type(value) {
  const area = $('[data-testid="editor"]');
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
  await act(async () => {
    setter.call(area, value);
    area.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function click(element) {
  await act(async () => {
    element.dispatchEvent(new MouseEvent('click', { bubbles: true }));
  });
}

async function settle() {
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}

async function pressCtrlEnterOnWindow() {
  const event = new KeyboardEvent('keydown', {
    code: 'Enter',
    key: 'Enter',
    ctrlKey: true,
    bubbles: true,
    cancelable: true,
  });
  await act(async () => {
    document.body.dispatchEvent(event);
  });
  return event;
}

async function openOptionsAndChoose(label) {
  await click($('#sql-console-options'));
  const item = [...container.querySelectorAll('.dropdown-item')].find((e) => e.textContent.includes(label));
  await click(item);
}

beforeEach(async () => {
  editors.length = 0;
  invoke.mockReset();
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  await act(async () => root.render(<SqlConsole />));
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe('the console at start', () => {
  it('shows the header, the editor tab with its hint, and no badges', () => {
    expect(text('h6')).toBe('SQL Console');
    expect(container.textContent).toContain('データ分析・クエリ実行環境');
    expect(tabTitles()).toEqual(['SQLエディタ']);
    expect(activeTabTitle()).toBe('SQLエディタ');
    expect(text('[data-testid="editor-hint"]')).toContain('SQLクエリを入力してください');
    expect(text('[data-testid="editor-hint"]')).toContain('Ctrl+Enter で実行できます');
    expect($('[data-testid="elapsed-badge"]')).toBeNull();
    expect($('[data-testid="count-badge"]')).toBeNull();
    expect(runButton().disabled).toBe(true);
  });

  it('gives the editor the SQL language and its options', () => {
    expect(editors).toHaveLength(1);
    expect(editors[0].language).toBe('sql');
    expect(editors[0].height).toBe('calc(100vh - 100px)');
    expect(editors[0].options).toMatchObject({
      minimap: { enabled: false },
      wordWrap: 'on',
      contextmenu: false,
      fontSize: 14,
      lineNumbers: 'on',
      folding: true,
      automaticLayout: true,
    });
    expect(editors[0].commands.has(CTRL_ENTER)).toBe(true);
  });

  it('draws the tab strip as pills with its id and classes', () => {
    const strip = $('#sql-editor-tabs');
    expect(strip.classList.contains('nav-pills')).toBe(true);
    expect(strip.classList.contains('nav-tabs')).toBe(true);
    expect(strip.style.overflowX).toBe('auto');
    expect(strip.style.overflowY).toBe('hidden');
  });
});

describe('blank text', () => {
  it('keeps the run button disabled, shows the hint, no 編集中 badge, and Ctrl+Enter sends nothing', async () => {
    await type('   \n  ');
    expect(runButton().disabled).toBe(true);
    expect($('[data-testid="editor-hint"]')).not.toBeNull();
    expect(tabTitles()).toEqual(['SQLエディタ']);
    await pressCtrlEnterOnWindow();
    await act(async () => editors[0].commands.get(CTRL_ENTER)());
    expect(invoke).not.toHaveBeenCalled();
  });

  it('a change without a text (the editor being disposed) keeps the text', async () => {
    await type('SELECT 1');
    await act(async () => editors[0].change(undefined));
    expect($('[data-testid="editor"]').value).toBe('SELECT 1');
    expect(runButton().disabled).toBe(false);
  });

  it('typing text enables the button, hides the hint and marks the tab 編集中', async () => {
    await type('SELECT 1');
    expect(runButton().disabled).toBe(false);
    expect($('[data-testid="editor-hint"]')).toBeNull();
    expect(tabTitles()).toEqual(['SQLエディタ編集中']);
  });
});

describe('running a query', () => {
  it('a SELECT of three rows and two columns becomes tab 1 with its badges and grid', async () => {
    const call = deferred();
    invoke.mockReturnValue(call.promise);
    await type(' SELECT a, b FROM t ');
    await click(runButton());
    expect(invoke).toHaveBeenCalledWith('invoke_query_console', { query: ' SELECT a, b FROM t ', withChanges: true });
    // While the query runs the overlay covers the window and the button is disabled.
    expect(container.textContent).toContain('データを処理しています...');
    expect(runButton().disabled).toBe(true);
    await act(async () => {
      call.resolve([
        ['1', 'x'],
        ['2', ''],
        ['3', 'z'],
      ]);
    });
    await settle();
    expect(container.textContent).not.toContain('データを処理しています...');
    expect(runButton().disabled).toBe(false);
    expect(tabTitles()).toEqual(['SQLエディタ編集中', '結果 #13行']);
    expect(activeTabTitle()).toBe('結果 #13行');
    expect(container.textContent).toContain('クエリ結果 #1');
    expect(text('[data-testid="result-rows"]')).toBe('3行');
    expect(text('[data-testid="result-columns"]')).toBe('2列');
    expect(JSON.parse(text('[data-testid="grid"]'))).toEqual([
      ['1', 'x'],
      ['2', ''],
      ['3', 'z'],
    ]);
    expect(text('[data-testid="count-badge"]')).toBe('1件の結果');
    // The editor tab is not active, so its content is unmounted.
    expect($('[data-testid="editor"]')).toBeNull();
  });

  it('a statement without rows gives a tab of 0 rows and 0 columns', async () => {
    invoke.mockResolvedValue([]);
    await type("INSERT INTO t VALUES ('a')");
    await click(runButton());
    await settle();
    expect(tabTitles()[1]).toBe('結果 #10行');
    expect(text('[data-testid="result-rows"]')).toBe('0行');
    expect(text('[data-testid="result-columns"]')).toBe('0列');
  });

  it('two runs give tabs 1 and 2, the second active, and the count badge counts 2', async () => {
    invoke.mockResolvedValueOnce([['1']]).mockResolvedValueOnce([['2'], ['3']]);
    await type('SELECT 1');
    await click(runButton());
    await settle();
    await click(tabs()[0]);
    expect($('[data-testid="editor"]').value).toBe('SELECT 1');
    await click(runButton());
    await settle();
    expect(tabTitles()).toEqual(['SQLエディタ編集中', '結果 #11行', '結果 #22行']);
    expect(activeTabTitle()).toBe('結果 #22行');
    expect(text('[data-testid="count-badge"]')).toBe('2件の結果');
    // Selecting an older answer shows its own grid.
    await click(tabs()[1]);
    expect(JSON.parse(text('[data-testid="grid"]'))).toEqual([['1']]);
  });

  it('the stop control on the overlay stops the query, which ends in the error tab', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const query = deferred();
    invoke.mockImplementation((command) =>
      command === 'invoke_query_console' ? query.promise : Promise.resolve(null),
    );
    await type('SELECT count(*) FROM forever');
    expect($('[data-testid="stop-button"]')).toBeNull();
    await click(runButton());
    const stop = $('[data-testid="stop-button"]');
    expect(stop.textContent).toBe('停止');
    await click(stop);
    expect(invoke).toHaveBeenLastCalledWith('invoke_query_console_stop');
    // The query ends when the native side answers it, not when the stop is asked for.
    expect(container.textContent).toContain('データを処理しています...');
    await act(async () => {
      query.reject('interrupted');
    });
    await settle();
    expect(activeTabTitle()).toBe('エラー');
    expect(text('[data-testid="query-error"]')).toBe('interrupted');
    expect($('[data-testid="stop-button"]')).toBeNull();
    expect(container.textContent).not.toContain('データを処理しています...');
    errors.mockRestore();
  });

  it('a failing statement shows its error in a tab of its own and clears the overlay', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    invoke.mockResolvedValueOnce([['1']]).mockRejectedValueOnce('no such table: nope');
    await type('SELECT 1');
    await click(runButton());
    await settle();
    const timeBefore = text('[data-testid="elapsed-badge"]');
    // Run again from the result tab with the window's shortcut.
    await pressCtrlEnterOnWindow();
    await settle();
    expect(invoke).toHaveBeenCalledTimes(2);
    // The earlier answer stays, but it no longer reads as the result of the last run.
    expect(tabTitles()).toEqual(['SQLエディタ編集中', '結果 #11行', 'エラー']);
    expect(activeTabTitle()).toBe('エラー');
    expect(text('[data-testid="query-error"]')).toBe('no such table: nope');
    expect($('[data-testid="query-error"]').classList.contains('alert-danger')).toBe(true);
    expect(text('[data-testid="elapsed-badge"]')).toBe(timeBefore);
    expect(container.textContent).not.toContain('データを処理しています...');
    expect(errors).toHaveBeenCalledWith('クエリ実行エラー:', 'no such table: nope');
    errors.mockRestore();
  });

  it('the elapsed badge shows the time of the last successful run', async () => {
    let clock = 5000;
    const now = vi.spyOn(Date, 'now').mockImplementation(() => clock);
    const call = deferred();
    invoke.mockReturnValue(call.promise);
    await type('SELECT 1');
    await click(runButton());
    clock += 12;
    await act(async () => call.resolve([['1']]));
    await settle();
    expect(text('[data-testid="elapsed-badge"]')).toBe('12ms');
    now.mockRestore();
  });
});

describe('Ctrl+Enter', () => {
  it("on the window runs the latest text and stops the web view's default", async () => {
    invoke.mockResolvedValue([['ok']]);
    await type('SELECT 1');
    await type('SELECT 2');
    const event = await pressCtrlEnterOnWindow();
    await settle();
    expect(event.defaultPrevented).toBe(true);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('invoke_query_console', { query: 'SELECT 2', withChanges: true });
  });

  it("through the editor's own binding runs the latest text", async () => {
    invoke.mockResolvedValue([['ok']]);
    await type('SELECT 3');
    await act(async () => editors[0].commands.get(CTRL_ENTER)());
    await settle();
    expect(invoke).toHaveBeenCalledWith('invoke_query_console', { query: 'SELECT 3', withChanges: true });
    expect(activeTabTitle()).toBe('結果 #11行');
  });

  it('starts a second run while one is under way; answers are appended as they arrive', async () => {
    const slow = deferred();
    const fast = deferred();
    invoke.mockReturnValueOnce(slow.promise).mockReturnValueOnce(fast.promise);
    await type('SELECT slow');
    await click(runButton());
    expect(runButton().disabled).toBe(true);
    await pressCtrlEnterOnWindow();
    expect(invoke).toHaveBeenCalledTimes(2);
    await act(async () => fast.resolve([['fast']]));
    await settle();
    // The first call to settle clears the overlay.
    expect(container.textContent).not.toContain('データを処理しています...');
    await act(async () => slow.resolve([['slow'], ['slow']]));
    await settle();
    expect(tabTitles()).toEqual(['SQLエディタ編集中', '結果 #11行', '結果 #22行']);
    expect(activeTabTitle()).toBe('結果 #22行');
    expect(JSON.parse(text('[data-testid="grid"]'))).toEqual([['slow'], ['slow']]);
  });

  it.each([
    ['KeyS', true],
    ['KeyF', true],
    ['KeyR', true],
    ['KeyA', false],
  ])('Ctrl+%s: default prevented %s, and nothing runs', async (code, prevented) => {
    await type('SELECT 1');
    const event = new KeyboardEvent('keydown', { code, ctrlKey: true, bubbles: true, cancelable: true });
    await act(async () => document.body.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(prevented);
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('options', () => {
  it('結果をクリア drops every result tab and both badges and shows the editor with its text', async () => {
    invoke.mockResolvedValue([['1']]);
    await type('SELECT 1');
    await click(runButton());
    await settle();
    await pressCtrlEnterOnWindow();
    await settle();
    expect(tabs()).toHaveLength(3);
    await openOptionsAndChoose('結果をクリア');
    expect(tabTitles()).toEqual(['SQLエディタ編集中']);
    expect(activeTabTitle()).toBe('SQLエディタ編集中');
    expect($('[data-testid="elapsed-badge"]')).toBeNull();
    expect($('[data-testid="count-badge"]')).toBeNull();
    expect($('[data-testid="editor"]').value).toBe('SELECT 1');
  });

  it('クエリをコピー writes the text to the clipboard', async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    await type('SELECT 42');
    await openOptionsAndChoose('クエリをコピー');
    expect(writeText).toHaveBeenCalledWith('SELECT 42');
    delete navigator.clipboard;
  });

  it('a refused clipboard write is not reported', async () => {
    const writeText = vi.fn().mockRejectedValue(new Error('denied'));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const errors = vi.spyOn(console, 'error');
    await type('SELECT 42');
    await openOptionsAndChoose('クエリをコピー');
    await settle();
    expect(writeText).toHaveBeenCalledTimes(1);
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
    delete navigator.clipboard;
  });
});

describe('the window', () => {
  it("suppresses the web view's context menu", async () => {
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    await act(async () => document.body.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
  });

  it('removes its key handlers when the console unmounts', async () => {
    invoke.mockResolvedValue([]);
    await type('SELECT 1');
    act(() => root.unmount());
    root = createRoot(container);
    const event = await pressCtrlEnterOnWindow();
    expect(event.defaultPrevented).toBe(false);
    expect(invoke).not.toHaveBeenCalled();
  });
});
