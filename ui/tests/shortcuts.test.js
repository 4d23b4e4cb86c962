import { describe, expect, it } from 'vitest';
import {
  isCloseSearchKey,
  isDialogTabKey,
  isLeaveGridKey,
  isQuickSaveKey,
  isRunShortcut,
  isSearchKey,
  undoKey,
} from '../src/lib/shortcuts.js';

describe('the run shortcut', () => {
  it.each([
    [{ code: 'Enter', ctrlKey: true }, true],
    [{ code: 'Enter', ctrlKey: true, shiftKey: true }, true],
    [{ code: 'Enter', ctrlKey: true, altKey: true }, true],
    [{ code: 'Enter', ctrlKey: false }, false],
    [{ code: 'Enter', metaKey: true }, false],
    [{ code: 'Enter', shiftKey: true }, false],
    [{ code: 'NumpadEnter', ctrlKey: true }, false],
    [{ code: 'KeyM', key: 'Enter', ctrlKey: true }, false], // matched by code, not by key
    [{ code: 'KeyS', ctrlKey: true }, false],
  ])('%j runs: %s', (event, expected) => {
    expect(isRunShortcut(event)).toBe(expected);
  });
});

// The window's keys of the main window: each predicate against the keys that must and must not
// count for it, so that a key taken by two of them shows here.
describe('the main window keys', () => {
  const keys = {
    ctrlS: { code: 'KeyS', key: 's', ctrlKey: true },
    ctrlShiftS: { code: 'KeyS', key: 'S', ctrlKey: true, shiftKey: true },
    ctrlSByPlace: { code: 'KeyS', key: 'o', ctrlKey: true }, // another layout's letter there
    plainS: { code: 'KeyS', key: 's' },
    ctrlF: { code: 'KeyF', key: 'f', ctrlKey: true },
    plainF: { code: 'KeyF', key: 'f' },
    escape: { code: 'Escape', key: 'Escape' },
    tab: { code: 'Tab', key: 'Tab' },
    shiftTab: { code: 'Tab', key: 'Tab', shiftKey: true },
    ctrlTab: { code: 'Tab', key: 'Tab', ctrlKey: true },
    ctrlShiftTabUnnamed: { code: 'Tab', key: 'Unidentified', ctrlKey: true, shiftKey: true },
    ctrlTabByKeyCode: { code: '', key: 'Unidentified', keyCode: 9, ctrlKey: true },
    ctrlAltTab: { code: 'Tab', key: 'Tab', ctrlKey: true, altKey: true },
    altTab: { code: 'Tab', key: 'Tab', altKey: true },
  };
  it.each([
    ['isQuickSaveKey', isQuickSaveKey, ['ctrlS', 'ctrlShiftS', 'ctrlSByPlace']],
    ['isSearchKey', isSearchKey, ['ctrlF']],
    ['isCloseSearchKey', isCloseSearchKey, ['escape']],
    ['isLeaveGridKey', isLeaveGridKey, ['ctrlTab', 'ctrlShiftTabUnnamed', 'ctrlTabByKeyCode']],
    ['isDialogTabKey', isDialogTabKey, ['tab', 'shiftTab']],
  ])('%s takes exactly its keys', (_, predicate, taken) => {
    const answers = Object.fromEntries(Object.entries(keys).map(([name, event]) => [name, Boolean(predicate(event))]));
    const expected = Object.fromEntries(Object.keys(keys).map((name) => [name, taken.includes(name)]));
    expect(answers).toEqual(expected);
  });
});

describe('undoKey', () => {
  it.each([
    [{ ctrlKey: true, code: 'KeyZ' }, 'undo'],
    [{ ctrlKey: true, shiftKey: true, code: 'KeyZ' }, 'redo'],
    [{ ctrlKey: true, code: 'KeyY' }, 'redo'],
    [{ ctrlKey: true, key: 'z', code: '' }, 'undo'],
    [{ ctrlKey: true, shiftKey: true, code: 'KeyY' }, null],
    [{ ctrlKey: true, altKey: true, code: 'KeyZ' }, null],
    [{ code: 'KeyZ' }, null],
    [{ ctrlKey: true, code: 'KeyS' }, null],
  ])('%j gives %s', (event, step) => {
    expect(undoKey({ shiftKey: false, altKey: false, metaKey: false, ...event })).toBe(step);
  });
});
