import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { buttonByText, click, deferred, mount, press, settle, typeInto } from './shellDom.js';

vi.mock('../src/client/index.js', () => ({
  invoke: vi.fn(),
  listen: vi.fn(),
  onFileDrop: vi.fn(),
  onCloseRequested: vi.fn(),
  closeWindow: vi.fn(),
  getVersion: vi.fn(),
  setTitle: vi.fn(),
  documentDir: vi.fn(),
  openDialog: vi.fn(),
  saveDialog: vi.fn(),
}));
// The grid view is another component's business; here it only shows which sheet it got.
vi.mock('../src/components/SheetView/SheetView.jsx', () => ({
  default: ({ file }) => <div className="fake-sheet-view">{`${file.table}:${file.status}`}</div>,
}));

const client = await import('../src/client/index.js');
const { default: App } = await import('../src/components/App/App.jsx');
const { ERROR_TOAST_MS } = await import('../src/components/ErrorToasts.jsx');

// The whole window is rendered with its dialogs and toasts; under a busy machine that takes
// longer than the default limit.
vi.setConfig({ testTimeout: 30000 });

let listeners;
let dropHandler;
let answers;
let tableCount;
let view;
let media;

function fakeMedia(dark) {
  const handlers = new Set();
  return {
    matches: dark,
    addEventListener: (_, handler) => handlers.add(handler),
    removeEventListener: (_, handler) => handlers.delete(handler),
    fire(matches) {
      this.matches = matches;
      for (const handler of handlers) handler({ matches });
    },
    handlers,
  };
}

async function emit(event, payload) {
  await act(async () => {
    for (const handler of listeners.get(event) ?? []) handler({ event, payload });
  });
  await settle();
}

const tabs = () => [...document.querySelectorAll('.sheet-tab')];
const tabNames = () => tabs().map((tab) => tab.textContent.trim());
const activeTab = () => document.querySelector('.sheet-tab.active')?.getAttribute('data-table');
const shown = () => document.querySelector('.fake-sheet-view')?.textContent;
const startScreen = () => document.querySelector('.start-screen');
const errorToasts = () => [...document.querySelectorAll('.error-toast .toast-body')].map((body) => body.textContent);

async function start({ paths = null, dark = false } = {}) {
  media = fakeMedia(dark);
  window.matchMedia = vi.fn(() => media);
  answers.set('invoke_init', () =>
    paths ? Promise.resolve(paths) : Promise.reject('引数にファイルパスを指定してください'),
  );
  view = await mount(<App />);
  await settle();
}

beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
  listeners = new Map();
  tableCount = 0;
  answers = new Map([
    ['invoke_open', () => Promise.resolve(`T${String(++tableCount).padStart(8, '0')}`)],
    ['invoke_create_sheet', () => Promise.resolve(`T${String(++tableCount).padStart(8, '0')}`)],
    ['invoke_remove', () => Promise.resolve(null)],
    ['invoke_info', () => Promise.resolve({ total: 1, columns: ['col_1', 'col_2'] })],
    ['invoke_export', () => Promise.resolve(null)],
  ]);
  client.invoke.mockImplementation((command, args) => {
    const answer = answers.get(command);
    return answer ? answer(args) : Promise.reject(`Command ${command} not found`);
  });
  client.listen.mockImplementation(async (event, handler) => {
    if (!listeners.has(event)) listeners.set(event, new Set());
    listeners.get(event).add(handler);
    return () => listeners.get(event).delete(handler);
  });
  client.onFileDrop.mockImplementation(async (handler) => {
    dropHandler = handler;
    return () => (dropHandler = undefined);
  });
  client.onCloseRequested.mockImplementation(async (handler) => {
    listeners.set('close-requested', new Set([handler]));
    return () => listeners.delete('close-requested');
  });
  client.closeWindow.mockResolvedValue(null);
  client.getVersion.mockResolvedValue('0.7.0');
  client.setTitle.mockResolvedValue(undefined);
  client.documentDir.mockResolvedValue('/home/u/Documents');
  client.saveDialog.mockResolvedValue('/tmp/saved.csv');
  client.openDialog.mockResolvedValue(null);
});

afterEach(async () => {
  await view?.unmount();
  view = undefined;
  // Portals of a test that failed half-way must not leak into the next one.
  document.body.innerHTML = '';
});

describe('App start-up', () => {
  it('titles the window, opens the command line paths and marks them loaded on emit-open', async () => {
    await start({ paths: ['/data/a.csv', 'C:\\data\\b.csv'] });
    expect(client.setTitle).toHaveBeenCalledWith('Gridlark v0.7.0');
    expect(client.invoke).toHaveBeenCalledWith('invoke_open', { file: '/data/a.csv' });
    expect(client.invoke).toHaveBeenCalledWith('invoke_open', { file: 'C:\\data\\b.csv' });
    expect(tabNames()).toEqual(['a.csv', 'b.csv']);
    expect(document.querySelectorAll('.sheet-tab .spinner')).toHaveLength(2);
    expect(activeTab()).toBe('T00000001');
    expect(shown()).toBe('T00000001:loading');
    await emit('emit-open', 'T00000001');
    await emit('emit-open', 'T00000002');
    expect(document.querySelectorAll('.sheet-tab .spinner')).toHaveLength(0);
    expect(shown()).toBe('T00000001:loaded');
    expect(document.querySelector('.loading-overlay')).toBeNull();
  });

  it('listens to the events before asking for the command line', async () => {
    await start({ paths: [] });
    const initOrder = client.invoke.mock.invocationCallOrder[0];
    const listenOrders = client.listen.mock.invocationCallOrder;
    expect(client.invoke.mock.calls[0][0]).toBe('invoke_init');
    expect(Math.max(...listenOrders)).toBeLessThan(initOrder);
    expect(client.listen.mock.calls.map((call) => call[0]).sort()).toEqual(['emit-error', 'emit-finish', 'emit-open']);
  });

  it('stays on the start screen without paths and reports nothing', async () => {
    await start();
    expect(startScreen()).not.toBeNull();
    expect(console.error).not.toHaveBeenCalled();
    expect(errorToasts()).toEqual([]);
    expect(document.body.textContent).toContain('CSVファイルを簡単に操作できる「現実的CSVエディタ」ツール');
  });

  it('holds an emit-open that comes before the answer', async () => {
    const answer = deferred();
    answers.set('invoke_open', () => answer.promise);
    await start({ paths: ['/x/early.csv'] });
    await emit('emit-open', 'Tearly001');
    answer.resolve('Tearly001');
    await settle();
    expect(tabNames()).toEqual(['early.csv']);
    expect(document.querySelectorAll('.sheet-tab .spinner')).toHaveLength(0);
    expect(document.querySelectorAll('.loading-toast')).toHaveLength(0);
  });

  it('follows the system colour scheme on the start screen', async () => {
    await start({ dark: true });
    expect(startScreen().getAttribute('data-bs-theme')).toBe('dark');
    await act(async () => media.fire(false));
    expect(startScreen().getAttribute('data-bs-theme')).toBe('light');
    expect(startScreen().style.background).toContain('linear-gradient');
  });

  it('suppresses the context menu and the web view keys, and removes its handlers when it goes', async () => {
    await start();
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(menu);
    expect(menu.defaultPrevented).toBe(true);
    expect((await press(document.body, { code: 'F5' })).defaultPrevented).toBe(true);
    expect((await press(document.body, { code: 'F4' })).defaultPrevented).toBe(false);
    await view.unmount();
    view = undefined;
    expect((await press(document.body, { code: 'F5' })).defaultPrevented).toBe(false);
    expect(media.handlers.size).toBe(0);
    expect(listeners.get('emit-open').size).toBe(0);
  });
});

describe('App opening files', () => {
  it('opens every dropped path in order, whatever its extension, behind the active sheet', async () => {
    await start({ paths: ['/a.csv'] });
    await act(async () => dropHandler({ paths: ['/drop/one.txt', '/drop/two.csv'] }));
    await settle();
    expect(tabNames()).toEqual(['a.csv', 'one.txt', 'two.csv']);
    expect(activeTab()).toBe('T00000001');
  });

  it('opens the paths chosen in the dialog with the two filters', async () => {
    client.openDialog.mockResolvedValue(['/p/x.csv', '/p/y.csv']);
    await start();
    await click(buttonByText('ファイルを開く'));
    await settle();
    expect(client.openDialog).toHaveBeenCalledWith({
      multiple: true,
      filters: [
        { name: 'CSVファイル', extensions: ['csv'] },
        { name: 'すべてのファイル', extensions: ['*'] },
      ],
    });
    expect(tabNames()).toEqual(['x.csv', 'y.csv']);
  });

  it('writes a failed dialog to the console only', async () => {
    const failure = new Error('no display');
    client.openDialog.mockRejectedValue(failure);
    await start();
    await click(buttonByText('ファイルを開く'));
    await settle();
    expect(console.error).toHaveBeenCalledWith('ファイル選択エラー:', failure);
    expect(startScreen()).not.toBeNull();
  });

  it('shows a loading toast per sheet until it is loaded or closed', async () => {
    await start({ paths: ['/a.csv', '/b.csv'] });
    expect([...document.querySelectorAll('.loading-toast')].map((toast) => toast.textContent)).toEqual([
      '読み込み中...a.csv',
      '読み込み中...b.csv',
    ]);
    await click(document.querySelector('.loading-toast .btn-close'));
    await settle(20);
    expect(document.querySelectorAll('.loading-toast')).toHaveLength(1);
    await emit('emit-open', 'T00000002');
    expect(document.querySelectorAll('.loading-toast')).toHaveLength(0);
  });
});

describe('App background failures', () => {
  it('ends the spinner of a failed import and shows the sheet name with the message', async () => {
    await start({ paths: ['/data/folder'] });
    await emit('emit-error', { table: 'T00000001', file: '/data/folder', message: 'Is a directory (os error 21)' });
    expect(document.querySelectorAll('.sheet-tab .spinner')).toHaveLength(0);
    expect(errorToasts()).toEqual(['ファイルを読み込めませんでした。folderIs a directory (os error 21)']);
    await click(document.querySelector('.error-toast .btn-close'));
    await settle(20);
    expect(errorToasts()).toEqual([]);
  });

  it('shows a sheet whose import failed as failed, with no grid to edit, and closes it as any tab', async () => {
    await start({ paths: ['/data/wide.csv'] });
    await emit('emit-error', { table: 'T00000001', file: '/data/wide.csv', message: 'line 1 has 700 fields' });
    // The "emit-open" that always follows does not bring the grid back.
    await emit('emit-open', 'T00000001');
    expect(document.querySelector('.sheet-tab .sheet-tab-failed')).not.toBeNull();
    const view = document.querySelector('.failed-sheet');
    expect(view.textContent).toContain('ファイルを読み込めませんでした。');
    expect(view.textContent).toContain('/data/wide.csv');
    expect(view.textContent).toContain('line 1 has 700 fields');
    expect(document.querySelector('.sheet-grid')).toBeNull();
    expect(document.querySelector('[data-testid="total-text"]')).toBeNull();
    expect(client.invoke).not.toHaveBeenCalledWith('invoke_select', expect.anything());
    await click(document.querySelector('.sheet-tab-close'));
    await settle(20);
    expect(client.invoke).toHaveBeenCalledWith('invoke_remove', { table: 'T00000001' });
    expect(startScreen()).not.toBeNull();
  });

  it('lets an error toast go by itself and keeps the toasts below the dialogs', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      await start({ paths: ['/data/folder'] });
      await emit('emit-error', { table: 'T00000001', file: '/data/folder', message: 'Is a directory (os error 21)' });
      expect(errorToasts()).toHaveLength(1);
      // Above the tab strip and the status bar (1000), below the dialogs' backdrop (1050).
      const layer = Number(document.querySelector('.error-toast').closest('.toast-container').style.zIndex);
      expect(layer).toBeGreaterThan(1000);
      expect(layer).toBeLessThan(1050);
      await act(async () => vi.advanceTimersByTime(ERROR_TOAST_MS - 1000));
      expect(errorToasts()).toHaveLength(1);
      await act(async () => vi.advanceTimersByTime(1500));
      await settle(20);
      expect(errorToasts()).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('shows the file name of a failed export and the message of an unknown table', async () => {
    await start({ paths: ['/a.csv'] });
    await emit('emit-error', { table: 'T00000001x', file: '/out/export.csv', message: 'Permission denied' });
    await emit('emit-error', { table: 'Tunknown1', message: 'lost' });
    await emit('emit-error', { table: 'T00000001', file: '/out/a-copy.csv', message: 'No space left on device' });
    expect(errorToasts()).toEqual([
      '処理に失敗しました。export.csvPermission denied',
      '処理に失敗しました。lost',
      'CSVファイルを書き出せませんでした。a.csva-copy.csvNo space left on device',
    ]);
  });

  it('shows a refused new sheet as an error toast', async () => {
    answers.set('invoke_create_sheet', () => Promise.reject('not enough memory for the new sheet'));
    await start();
    await click(buttonByText('新規作成'));
    await typeInto(document.querySelector('#new-sheet-columns'), '50');
    await typeInto(document.querySelector('#new-sheet-records'), '10000');
    await click(buttonByText('作成'));
    await settle();
    expect(client.invoke).toHaveBeenCalledWith('invoke_create_sheet', { column: 50, record: 10000 });
    expect(errorToasts()).toEqual([
      '新しいシートを作成できませんでした。新しいシート (50列×10000行)not enough memory for the new sheet',
    ]);
    expect(console.error).toHaveBeenCalledWith('新しいシート作成エラー:', 'not enough memory for the new sheet');
    expect(startScreen()).not.toBeNull();
  });
});

describe('App sheet tabs', () => {
  it('creates sheets from the start screen and from the tab strip', async () => {
    await start();
    await click(buttonByText('新規作成'));
    await click(buttonByText('作成'));
    await settle();
    expect(client.invoke).toHaveBeenCalledWith('invoke_create_sheet', { column: 5, record: 100 });
    // Exactly 16 code units: shown whole.
    expect(tabNames()).toEqual(['新しいシート (5列×100行)']);
    expect(shown()).toBe('T00000001:loaded');
    await click(document.querySelector('.add-sheet-button'));
    await typeInto(document.querySelector('#new-sheet-columns'), '3');
    await click(buttonByText('作成'));
    await settle();
    expect(client.invoke).toHaveBeenLastCalledWith('invoke_create_sheet', { column: 3, record: 100 });
    expect(tabNames()).toEqual(['新しいシート (5列×100行)', '新しいシート (3列×100行)']);
    expect(activeTab()).toBe('T00000001');
    expect(shown()).toBe('T00000001:loaded');
  });

  it('reaches a close mark by Tab and closes its sheet with Enter or Space, without selecting the tab', async () => {
    await start({ paths: ['/a.csv', '/b.csv', '/c.csv'] });
    for (const table of ['T00000001', 'T00000002', 'T00000003']) await emit('emit-open', table);
    const mark = tabs()[1].querySelector('.sheet-tab-close');
    expect(mark.tabIndex).toBe(0);
    expect(mark.getAttribute('aria-label')).toBe('b.csv を閉じる');
    await act(async () => mark.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await settle();
    expect(client.invoke).toHaveBeenCalledWith('invoke_remove', { table: 'T00000002' });
    expect(tabNames()).toEqual(['a.csv', 'c.csv']);
    expect(activeTab()).toBe('T00000001');
    const next = tabs()[1].querySelector('.sheet-tab-close');
    await act(async () => next.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', bubbles: true })));
    await settle();
    expect(tabNames()).toEqual(['a.csv']);
  });

  it('closes the active tab, then another, then the last, and the start screen returns', async () => {
    await start({ paths: ['/a.csv', '/b.csv', '/c.csv'] });
    for (const table of ['T00000001', 'T00000002', 'T00000003']) await emit('emit-open', table);
    await click(tabs()[1]);
    expect(activeTab()).toBe('T00000002');
    await click(tabs()[1].querySelector('.sheet-tab-close'));
    await settle();
    expect(client.invoke).toHaveBeenCalledWith('invoke_remove', { table: 'T00000002' });
    expect(tabNames()).toEqual(['a.csv', 'c.csv']);
    expect(activeTab()).toBe('T00000001');
    await click(tabs()[1].querySelector('.sheet-tab-close'));
    await settle();
    expect(activeTab()).toBe('T00000001');
    await click(tabs()[0].querySelector('.sheet-tab-close'));
    await settle();
    expect(startScreen()).not.toBeNull();
    await click(buttonByText('新規作成'));
    await click(buttonByText('作成'));
    await settle();
    expect(activeTab()).toBe('T00000004');
  });

  it('makes the next first sheet active when the first one is closed', async () => {
    await start({ paths: ['/a.csv', '/b.csv'] });
    await emit('emit-open', 'T00000001');
    await click(tabs()[0].querySelector('.sheet-tab-close'));
    await settle();
    expect(activeTab()).toBe('T00000002');
  });

  it('leaves the tab when the removal is refused', async () => {
    answers.set('invoke_remove', () => Promise.reject('no such table'));
    await start({ paths: ['/a.csv'] });
    await emit('emit-open', 'T00000001');
    await click(tabs()[0].querySelector('.sheet-tab-close'));
    await settle();
    expect(tabNames()).toEqual(['a.csv']);
  });

  it('closes a loading sheet only once it has finished', async () => {
    await start({ paths: ['/a.csv', '/b.csv'] });
    await click(tabs()[1].querySelector('.sheet-tab-close'));
    await settle();
    expect(client.invoke).not.toHaveBeenCalledWith('invoke_remove', expect.anything());
    expect(tabNames()).toEqual(['a.csv', 'b.csv']);
    await emit('emit-open', 'T00000002');
    await settle();
    expect(client.invoke).toHaveBeenCalledWith('invoke_remove', { table: 'T00000002' });
    expect(tabNames()).toEqual(['a.csv']);
  });

  it('switches sheets from the drop-up menu and keeps the full names there', async () => {
    await start({ paths: ['/data/sales_2024_january.csv', '/data/b.csv'] });
    expect(tabNames()[0]).toBe('sales_202....csv');
    await click(document.querySelector('.sheet-menu-button'));
    const items = [...document.querySelectorAll('.sheet-menu-item')];
    expect(items.map((item) => item.textContent)).toEqual(['sales_2024_january.csv', 'b.csv']);
    expect(items[0].classList.contains('active')).toBe(true);
    await click(items[1]);
    expect(activeTab()).toBe('T00000002');
  });

  it('scrolls the tab list sideways with the wheel', async () => {
    await start({ paths: ['/a.csv'] });
    const nav = document.querySelector('.sheet-tab-nav');
    const wheel = new WheelEvent('wheel', { deltaY: 30, bubbles: true, cancelable: true });
    await act(async () => nav.dispatchEvent(wheel));
    expect(wheel.defaultPrevented).toBe(true);
    expect(nav.scrollLeft).toBe(60);
  });

  it('quick-saves the active sheet on Ctrl+S', async () => {
    await start({ paths: ['/a.csv', '/data.CSV'] });
    await click(tabs()[1]);
    const event = await press(document.body, { code: 'KeyS', ctrlKey: true });
    await settle();
    expect(event.defaultPrevented).toBe(true);
    expect(client.saveDialog).toHaveBeenCalledWith(
      expect.objectContaining({ defaultPath: '/home/u/Documents/data.CSV.csv' }),
    );
    expect(client.invoke).toHaveBeenCalledWith(
      'invoke_export',
      expect.objectContaining({
        table: 'T00000002',
        filename: '/tmp/saved.csv',
        columns: ['col_1', 'col_2'],
        all: true,
      }),
    );
  });

  it('starts one quick save for a held key and while its dialog is open', async () => {
    const dialog = deferred();
    client.saveDialog.mockReturnValue(dialog.promise);
    await start({ paths: ['/a.csv'] });
    await press(document.body, { code: 'KeyS', ctrlKey: true });
    await settle();
    const repeated = await press(document.body, { code: 'KeyS', ctrlKey: true, repeat: true });
    await press(document.body, { code: 'KeyS', ctrlKey: true });
    await settle();
    expect(repeated.defaultPrevented).toBe(true);
    expect(client.saveDialog).toHaveBeenCalledTimes(1);
    dialog.resolve(null);
    await settle();
    await press(document.body, { code: 'KeyS', ctrlKey: true });
    await settle();
    expect(client.saveDialog).toHaveBeenCalledTimes(2);
  });

  it('does not quick-save from the start screen', async () => {
    await start();
    await press(document.body, { code: 'KeyS', ctrlKey: true });
    await settle();
    expect(client.saveDialog).not.toHaveBeenCalled();
  });
});
