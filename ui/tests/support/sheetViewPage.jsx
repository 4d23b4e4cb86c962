// The sheet view in a page with the real grid and a fake native side, shared by the sheet
// view's test files. Each file mocks the client and the grid library with the factories below
// (vi.mock is per file), then drives the view through these helpers. Nothing here imports the
// view or the client at load time: the factories load this module while the mocks are made.
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, beforeEach, vi } from 'vitest';

// What the fake native side answers (handlers by command), what it was asked (calls), who
// listens (listeners by event), the clipboard's text and the save dialog's answer.
export const native = { handlers: {}, calls: [], listeners: {}, clipboard: '', savePath: null };
// Every grid the view builds, so the test can drive it like a user would.
export const grids = [];
// The mounted view: its root and container, and the status and sheet list it was handed.
export const page = { root: null, container: null, status: null, files: [] };

export function clientMock() {
  return {
    invoke: vi.fn(async (cmd, args) => {
      native.calls.push([cmd, args]);
      const handler = native.handlers[cmd];
      if (!handler) throw new Error(`unexpected ${cmd}`);
      return handler(args);
    }),
    listen: vi.fn(async (name, handler) => {
      native.listeners[name] = handler;
      return () => delete native.listeners[name];
    }),
    readClipboardText: vi.fn(async () => native.clipboard ?? ''),
    getAllWindows: vi.fn(async () => []),
    focusWindow: vi.fn(async () => {}),
    createWindow: vi.fn(async () => {}),
    getVersion: vi.fn(async () => '0.7.0'),
    documentDir: vi.fn(async () => '/home/u/Documents'),
    saveDialog: vi.fn(async () => native.savePath ?? null),
  };
}

export async function recordedGridModule() {
  const real = (await vi.importActual('handsontable/dist/handsontable.full.js')).default;
  function RecordedGrid(element, settings) {
    const hot = new real(element, settings);
    grids.push(hot);
    return hot;
  }
  return { default: RecordedGrid };
}

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
globalThis.requestAnimationFrame ??= (fn) => setTimeout(fn, 0);

// A sheet of `rows` rows of two columns; the page answer follows offset and limit.
export function sheet(rows, { stored = (k) => k + 1 } = {}) {
  native.handlers.invoke_info = () => ({ total: rows, columns: ['col_1', 'col_2'] });
  native.handlers.invoke_select = ({ offset, limit, columns }) => {
    const end = limit === 0 ? rows : Math.min(rows, offset + limit);
    const ks = Array.from({ length: Math.max(0, end - offset) }, (_, i) => offset + i);
    return {
      total: rows,
      data: ks.map((k) => columns.map((c) => `${c}:${k + 1}`)),
      ids: ks.map((k) => 100 + k),
      ordinals: ks.map((k) => k + 1),
      storedOrdinals: ks.map(stored),
    };
  };
}

export const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

// Generous limits: the grid is slow to build in the test page when the machine is busy.
vi.setConfig({ testTimeout: 60000 });

export async function until(check, what) {
  for (let i = 0; i < 1000; i += 1) {
    if (check()) return;
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// A header cell drawn by the grid's own column header renderer (the test page lays out no
// width, so the grid itself draws only its first columns).
export function headerCell(hot, col) {
  const renderers = [];
  hot.runHooks('afterGetColumnHeaderRenderers', renderers);
  const th = document.createElement('th');
  renderers.forEach((render) => render(col, th));
  return th;
}

export const selects = () => native.calls.filter(([cmd]) => cmd === 'invoke_select').map(([, args]) => args);
export const lastGrid = () => grids[grids.length - 1];
export const text = (id) => document.querySelector(`[data-testid="${id}"]`)?.textContent;
export const button = (id) => document.querySelector(`[data-testid="${id}"]`);

export const sheetView = async () => (await import('../../src/components/SheetView/SheetView.jsx')).default;
const columnSettings = () => import('../../src/lib/columnSettings.js');

// `props`: more of the view's props (its owner's callbacks).
export async function mount(file = { table: 'Tsheet0001', name: 'a.csv', status: 'loaded' }, props = {}) {
  const SheetView = await sheetView();
  page.files = [file];
  const before = selects().length;
  const gridsBefore = grids.length;
  page.container = document.createElement('div');
  document.body.appendChild(page.container);
  page.root = createRoot(page.container);
  page.status = { isInFileBase: false, selected: [] };
  const setStatus = (update) => {
    page.status = typeof update === 'function' ? update(page.status) : update;
  };
  await act(async () => {
    const setFiles = (update) => {
      page.files = typeof update === 'function' ? update(page.files) : update;
    };
    page.root.render(
      <SheetView file={file} setFiles={setFiles} status={page.status} setStatus={setStatus} {...props} />,
    );
  });
  // The empty grid of the mount, then the grid of the first page.
  await until(() => selects().length > before && grids.length > gridsBefore + 1, 'the first page');
}

// Each test starts with no answers, no calls, no grids and no cached column settings, and
// leaves no view mounted.
export function resetEachTest() {
  beforeEach(async () => {
    const { columnSettingsCache } = await columnSettings();
    native.handlers = {};
    native.calls = [];
    native.listeners = {};
    native.clipboard = '';
    grids.length = 0;
    columnSettingsCache.map.clear();
    columnSettingsCache.renamed?.clear();
  });
  afterEach(async () => {
    await act(async () => page.root?.unmount());
    page.container?.remove();
    page.root = null;
  });
}
