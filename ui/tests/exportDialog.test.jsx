import { afterEach, describe, expect, it, vi } from 'vitest';
import { buttonByText, click, mount, settle, typeInto } from './shellDom.js';
import ExportDialog from '../src/components/ExportDialog.jsx';

let view;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
  // Portals of a test that failed half-way must not leak into the next one.
  document.body.innerHTML = '';
});

// Dialogs render with their transitions; on a busy machine that takes longer than the default.
vi.setConfig({ testTimeout: 30000 });

async function open(onExport = vi.fn(), onClose = vi.fn()) {
  view = await mount(<ExportDialog isShow onClose={onClose} onExport={onExport} />);
  return { onExport, onClose };
}

const encoding = () => document.querySelector('#export-encoding');
const lineEnding = () => document.querySelector('#export-line-ending');

describe('ExportDialog', () => {
  it('hands over the defaults and then closes', async () => {
    const { onExport, onClose } = await open();
    expect(document.body.textContent).toContain('CSVエクスポート設定');
    await click(buttonByText('エクスポート'));
    expect(onExport).toHaveBeenCalledWith({
      encoding: 'UTF-8',
      bom: true,
      quoteAll: true,
      lineEnding: '\\r\\n',
      all: true,
    });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onExport.mock.invocationCallOrder[0]).toBeLessThan(onClose.mock.invocationCallOrder[0]);
  });

  it('shows the BOM switch only for UTF-8 and restores its position', async () => {
    const { onExport } = await open();
    await click(document.querySelector('#bom-switch'));
    expect(document.querySelector('#bom-switch').checked).toBe(false);
    await click(document.querySelector('#bom-switch'));
    expect(document.querySelector('#bom-switch').checked).toBe(true);
    await typeInto(encoding(), 'Shift-JIS');
    expect(document.querySelector('#bom-switch')).toBeNull();
    await click(buttonByText('エクスポート'));
    expect(onExport).toHaveBeenLastCalledWith(expect.objectContaining({ encoding: 'Shift-JIS', bom: false }));
    await typeInto(encoding(), 'EUC-JP');
    await click(buttonByText('エクスポート'));
    expect(onExport).toHaveBeenLastCalledWith(expect.objectContaining({ encoding: 'EUC-JP', bom: false }));
    await typeInto(encoding(), 'UTF-8');
    expect(document.querySelector('#bom-switch').checked).toBe(true);
  });

  it('keeps the choices after a cancel', async () => {
    const onExport = vi.fn();
    const onClose = vi.fn();
    view = await mount(<ExportDialog isShow onClose={onClose} onExport={onExport} />);
    await typeInto(lineEnding(), '\\n');
    await click(document.querySelector('#quote-switch'));
    await click(document.querySelector('#all-switch'));
    expect(document.body.textContent).toContain('現在表示中のデータのみ出力');
    await click(buttonByText('キャンセル'));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onExport).not.toHaveBeenCalled();
    await view.rerender(<ExportDialog isShow={false} onClose={onClose} onExport={onExport} />);
    await settle();
    await view.rerender(<ExportDialog isShow onClose={onClose} onExport={onExport} />);
    expect(lineEnding().value).toBe('\\n');
    await click(buttonByText('エクスポート'));
    expect(onExport).toHaveBeenCalledWith({
      encoding: 'UTF-8',
      bom: true,
      quoteAll: false,
      lineEnding: '\\n',
      all: false,
    });
  });

  it('shows the option texts of both lists', async () => {
    await open();
    expect([...encoding().options].map((option) => [option.value, option.textContent])).toEqual([
      ['UTF-8', 'UTF-8 (推奨)'],
      ['Shift-JIS', 'Shift_JIS'],
      ['EUC-JP', 'EUC-JP'],
    ]);
    expect([...lineEnding().options].map((option) => option.textContent)).toEqual([
      'CRLF (\\r\\n) - Windows',
      'LF (\\n) - Unix/Linux',
      'CR (\\r) - Mac Classic',
    ]);
    expect(document.body.textContent).toContain('すべてのデータを出力');
  });
});
