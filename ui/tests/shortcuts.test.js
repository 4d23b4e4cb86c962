import { describe, expect, it } from 'vitest';
import { isRunShortcut } from '../src/lib/shortcuts.js';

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
