import { afterEach, describe, expect, it, vi } from 'vitest';
import { buttonByText, click, mount, press, typeInto } from './shellDom.js';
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
    const { onCreateSheet } = await open();
    await typeInto(columns(), '12.9');
    expect(summary()).toBe('12列 × 100行の空のシートが作成されます');
    await click(buttonByText('作成'));
    expect(onCreateSheet).toHaveBeenCalledWith(12, 100);
  });

  it('confirms with Enter in a field, checking the bounds as the button does', async () => {
    const { onCreateSheet } = await open();
    await typeInto(records(), '20000');
    await press(records(), { key: 'Enter' });
    expect(onCreateSheet).not.toHaveBeenCalled();
    expect(records().classList.contains('is-invalid')).toBe(true);
    await typeInto(records(), '200');
    await press(records(), { key: 'Enter' });
    expect(onCreateSheet).toHaveBeenCalledWith(5, 200);
  });

  it('lets a field be empty while the user types: Backspace then 20 gives 20', async () => {
    const { onCreateSheet } = await open();
    await typeInto(columns(), '');
    expect(columns().value).toBe('');
    expect(document.querySelector('.count-error')).toBeNull();
    await typeInto(columns(), '2');
    await typeInto(columns(), '20');
    expect(columns().value).toBe('20');
    await click(buttonByText('作成'));
    expect(onCreateSheet).toHaveBeenCalledWith(20, 100);
  });

  it.each([
    ['an empty column count', columns, ''],
    ['a column count above the hint', columns, '120'],
    ['no column at all', columns, '0'],
    ['a negative record count', records, '-4'],
    ['a record count above the hint', records, '20000'],
  ])('refuses %s on confirm, with the message beside that field', async (_, field, text) => {
    const { onCreateSheet, onHide } = await open();
    await typeInto(field(), text);
    // Nothing is judged while the user types.
    expect(field().classList.contains('is-invalid')).toBe(false);
    await click(buttonByText('作成'));
    expect(onCreateSheet).not.toHaveBeenCalled();
    expect(onHide).not.toHaveBeenCalled();
    expect(field().classList.contains('is-invalid')).toBe(true);
    const errors = [...document.querySelectorAll('.count-error')];
    expect(errors).toHaveLength(1);
    expect(field().closest('.mb-3, div').contains(errors[0])).toBe(true);
    expect(errors[0].id).toBe(field().getAttribute('aria-describedby'));
    // Mended, the same confirm creates the sheet.
    await typeInto(field(), '7');
    await click(buttonByText('作成'));
    expect(onCreateSheet).toHaveBeenCalledTimes(1);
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
