import { afterEach, describe, expect, it } from 'vitest';
import { installKeyPolicy, isSuppressedKey } from '../src/lib/keyPolicy.js';

describe('isSuppressedKey', () => {
  const functionKeys = ['F1', 'F2', 'F3', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12'];
  it.each([
    [{ code: 'KeyS', ctrlKey: true }, true],
    [{ code: 'KeyF', ctrlKey: true }, true],
    [{ code: 'KeyR', ctrlKey: true }, true],
    [{ code: 'KeyS', ctrlKey: true, shiftKey: true }, true],
    [{ code: 'KeyR', ctrlKey: true, altKey: true }, true],
    [{ code: 'KeyS' }, false],
    [{ code: 'KeyS', shiftKey: true }, false],
    [{ code: 'KeyA', ctrlKey: true }, false],
    [{ code: 'KeyC', ctrlKey: true }, false],
    [{ code: 'Escape' }, true],
    [{ code: 'Escape', shiftKey: true }, true],
    [{ code: 'F4' }, false],
    [{ code: 'F4', ctrlKey: true }, false],
    [{ code: 'Enter' }, false],
    ...functionKeys.map((code) => [{ code }, true]),
    ...functionKeys.map((code) => [{ code, altKey: true }, true]),
  ])('%j → %s', (event, suppressed) => {
    expect(isSuppressedKey(event)).toBe(suppressed);
  });
});

describe('installKeyPolicy', () => {
  let remove = () => {};
  afterEach(() => remove());

  it('prevents the default but lets the page see the key', () => {
    remove = installKeyPolicy(window);
    let seen = 0;
    const onKey = () => (seen += 1);
    document.addEventListener('keydown', onKey);
    window.addEventListener('keydown', onKey);
    const save = new KeyboardEvent('keydown', { code: 'KeyS', ctrlKey: true, bubbles: true, cancelable: true });
    document.body.dispatchEvent(save);
    const letter = new KeyboardEvent('keydown', { code: 'KeyA', bubbles: true, cancelable: true });
    document.body.dispatchEvent(letter);
    document.removeEventListener('keydown', onKey);
    window.removeEventListener('keydown', onKey);
    expect(save.defaultPrevented).toBe(true);
    expect(letter.defaultPrevented).toBe(false);
    expect(seen).toBe(4);
  });

  it('leaves Escape unprevented for the document listeners (dialogs close there)', () => {
    remove = installKeyPolicy(window);
    let preventedAtDocument = null;
    const onKey = (event) => (preventedAtDocument = event.defaultPrevented);
    document.addEventListener('keydown', onKey);
    const escape = new KeyboardEvent('keydown', { code: 'Escape', key: 'Escape', bubbles: true, cancelable: true });
    document.body.dispatchEvent(escape);
    document.removeEventListener('keydown', onKey);
    expect(preventedAtDocument).toBe(false);
    expect(escape.defaultPrevented).toBe(true);
  });

  it('suppresses the context menu and removes both handlers', () => {
    remove = installKeyPolicy(window);
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(menu);
    expect(menu.defaultPrevented).toBe(true);
    remove();
    remove = () => {};
    const after = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.body.dispatchEvent(after);
    const key = new KeyboardEvent('keydown', { code: 'F5', bubbles: true, cancelable: true });
    document.body.dispatchEvent(key);
    expect(after.defaultPrevented).toBe(false);
    expect(key.defaultPrevented).toBe(false);
  });
});
