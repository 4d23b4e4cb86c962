import { describe, expect, it } from 'vitest';
import { isRunShortcut, undoKey } from '../src/lib/shortcuts.js';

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
