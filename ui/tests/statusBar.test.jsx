import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useState } from 'react';
import { buttonByText, click, deferred, mount, settle } from './shellDom.js';

vi.mock('../src/client/index.js', () => ({
  invoke: vi.fn(),
  documentDir: vi.fn(),
  saveDialog: vi.fn(),
}));

const client = await import('../src/client/index.js');
const { default: StatusBar } = await import('../src/components/StatusBar/StatusBar.jsx');

function Harness({ files, selected = [] }) {
  const [status, setStatus] = useState({ isInFileBase: false, selected });
  return <StatusBar status={status} setStatus={setStatus} files={files} />;
}

const loaded = [{ table: 'Ta', name: 'a.csv', status: 'loaded' }];
const toggle = () => document.querySelector('#custom-toggle-switch');
const label = () => document.querySelector('label[for="custom-toggle-switch"]').textContent;
const figures = () => document.querySelector('.selection-figures').textContent;

let view;
beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  client.invoke.mockResolvedValue(null);
  client.documentDir.mockResolvedValue('/home/u/Documents');
  client.saveDialog.mockResolvedValue('/tmp/work.sqlite');
});
afterEach(async () => {
  await view?.unmount();
  view = undefined;
  // Portals of a test that failed half-way must not leak into the next one.
  document.body.innerHTML = '';
});

// Dialogs render with their transitions; on a busy machine that takes longer than the default.
vi.setConfig({ testTimeout: 30000 });

describe('StatusBar figures', () => {
  it.each([
    [['1', 'abc', '3'], '平均: 1.33個数: 3合計: 4'],
    [['', ''], '平均: 0個数: 2合計: 0'],
    [['abc', 'x'], '個数: 2'],
    [[], ''],
  ])('%j shows %j', async (selected, text) => {
    view = await mount(<Harness files={loaded} selected={selected} />);
    expect(figures()).toBe(text);
  });
});

describe('StatusBar storage switch', () => {
  it('is disabled while a sheet is loading', async () => {
    view = await mount(<Harness files={[...loaded, { table: 'Tb', name: 'b.csv', status: 'loading' }]} />);
    expect(toggle().disabled).toBe(true);
  });

  it('opens the dialog without changing itself, and switches to the file and back', async () => {
    view = await mount(<Harness files={loaded} />);
    expect(label()).toBe('インメモリー');
    await click(toggle());
    expect(toggle().checked).toBe(false);
    expect(document.body.textContent).toContain('動作モード切り替え');
    const answer = deferred();
    client.invoke.mockReturnValueOnce(answer.promise);
    await click(buttonByText('ファイルベースに切り替え'));
    await settle();
    // The overlay covers the window until the native side has answered.
    expect(document.querySelector('.loading-overlay')).not.toBeNull();
    expect(label()).toBe('インメモリー');
    answer.resolve(null);
    await settle();
    expect(document.querySelector('.loading-overlay')).toBeNull();
    expect(client.invoke).toHaveBeenCalledWith('invoke_to_file_base', { file: '/tmp/work.sqlite' });
    expect(label()).toBe('ファイルベース');
    expect(toggle().checked).toBe(true);

    await click(toggle());
    await settle();
    expect(document.body.textContent).toContain('インメモリーに切り替え');
    await click(buttonByText('インメモリーに切り替え'));
    await settle();
    expect(client.invoke).toHaveBeenLastCalledWith('invoke_to_memory_base');
    expect(label()).toBe('インメモリー');
    expect(toggle().checked).toBe(false);
  });

  it('keeps the mode and removes the overlay when the switch is refused', async () => {
    view = await mount(<Harness files={loaded} />);
    client.invoke.mockRejectedValue('disk I/O error');
    await click(toggle());
    await click(buttonByText('ファイルベースに切り替え'));
    await settle();
    expect(document.querySelector('.loading-overlay')).toBeNull();
    expect(label()).toBe('インメモリー');
  });

  it('closes the dialog on cancel without switching', async () => {
    view = await mount(<Harness files={loaded} />);
    await click(toggle());
    await click(buttonByText('キャンセル'));
    await settle(20);
    expect(client.invoke).not.toHaveBeenCalled();
    expect(document.querySelector('.mode-switch-dialog')).toBeNull();
  });
});
