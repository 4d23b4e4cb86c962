import { afterEach, describe, expect, it, vi } from 'vitest';
import { buttonByText, click, mount, typeInto } from './shellDom.js';
import NewSheetDialog from '../src/components/NewSheetDialog.jsx';

let view;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
  // Portals of a test that failed half-way must not leak into the next one.
  document.body.innerHTML = '';
});

// Dialogs render with their transitions; on a busy machine that takes longer than the default.
vi.setConfig({ testTimeout: 30000 });

const columns = () => document.querySelector('#new-sheet-columns');
const records = () => document.querySelector('#new-sheet-records');
const summary = () => document.querySelector('.new-sheet-summary').textContent;

async function open() {
  const onHide = vi.fn();
  const onCreateSheet = vi.fn();
  view = await mount(<NewSheetDialog show onHide={onHide} onCreateSheet={onCreateSheet} />);
  return { onHide, onCreateSheet };
}

describe('NewSheetDialog', () => {
  it('creates 5 by 100 by default', async () => {
    const { onHide, onCreateSheet } = await open();
    expect(summary()).toBe('5列 × 100行の空のシートが作成されます');
    expect(columns().getAttribute('min')).toBe('1');
    expect(columns().getAttribute('max')).toBe('50');
    expect(records().getAttribute('max')).toBe('10000');
    await click(buttonByText('作成'));
    expect(onCreateSheet).toHaveBeenCalledWith(5, 100);
    expect(onHide).toHaveBeenCalledTimes(1);
  });

  it('reads typed counts by their leading digits', async () => {
    await open();
    await typeInto(columns(), '12.9');
    await typeInto(records(), '');
    expect(summary()).toBe('12列 × 1行の空のシートが作成されます');
    await typeInto(records(), '0');
    expect(records().value).toBe('1');
  });

  it('refuses a negative count', async () => {
    const { onCreateSheet } = await open();
    await typeInto(records(), '-4');
    expect(buttonByText('作成').disabled).toBe(true);
    await click(buttonByText('作成'));
    expect(onCreateSheet).not.toHaveBeenCalled();
    await typeInto(records(), '4');
    expect(buttonByText('作成').disabled).toBe(false);
  });

  it('passes counts above the hints on as typed', async () => {
    const { onCreateSheet } = await open();
    await typeInto(columns(), '80');
    await typeInto(records(), '20000');
    await click(buttonByText('作成'));
    expect(onCreateSheet).toHaveBeenCalledWith(80, 20000);
  });

  it('resets the counts after a cancel and after a creation', async () => {
    const { onHide, onCreateSheet } = await open();
    await typeInto(columns(), '9');
    await click(buttonByText('キャンセル'));
    expect(onHide).toHaveBeenCalledTimes(1);
    expect(onCreateSheet).not.toHaveBeenCalled();
    expect(columns().value).toBe('5');
    await typeInto(records(), '7');
    await click(buttonByText('作成'));
    expect(onCreateSheet).toHaveBeenCalledWith(5, 7);
    expect(records().value).toBe('100');
  });
});
