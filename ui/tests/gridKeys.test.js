import { afterEach, describe, expect, it } from 'vitest';
import { gridTakesKey, trapDialogTab } from '../src/lib/gridKeys.js';

// A page with a grid, a toolbar button, and whatever layer a case adds on top.
function page(layer = '') {
  document.body.innerHTML = `
    <div id="grid"><table><tr><td id="cell">x</td></tr></table></div>
    <textarea id="HandsontableCopyPaste"></textarea>
    <button id="tool">t</button>
    ${layer}`;
  return document.getElementById('grid');
}

const key = (target, init = {}) => {
  const event = new KeyboardEvent('keydown', { key: 'a', bubbles: true, cancelable: true, ...init });
  Object.defineProperty(event, 'target', { value: target });
  return event;
};

afterEach(() => {
  document.body.innerHTML = '';
});

describe('gridTakesKey', () => {
  it.each([
    ['the page itself', () => document.body, true],
    ['the grid', () => document.getElementById('cell'), true],
    ["the grid's copy and paste field", () => document.getElementById('HandsontableCopyPaste'), true],
    ['a toolbar button', () => document.getElementById('tool'), false],
  ])('with nothing open, a key aimed at %s: %s', (_, target, takes) => {
    const grid = page();
    expect(gridTakesKey(key(target()), grid)).toBe(takes);
  });

  it.each([
    ['an open dialog', '<div class="modal show"><input id="field"></div>'],
    ['an open menu', '<div class="dropdown-menu show"></div>'],
    ['the search bar', '<div class="search-bar"><input id="field"></div>'],
    ['the loading overlay', '<div data-testid="loading-overlay"></div>'],
  ])('takes no key at all while %s is open', (_, layer) => {
    const grid = page(layer);
    expect(gridTakesKey(key(document.body), grid)).toBe(false);
    expect(gridTakesKey(key(document.getElementById('cell')), grid)).toBe(false);
  });
});

describe('trapDialogTab', () => {
  const dialog = `<div class="modal show"><button id="first">1</button><input id="middle"><button id="last">3</button><button disabled>x</button></div>`;
  const tab = (shift) => new KeyboardEvent('keydown', { key: 'Tab', shiftKey: shift, bubbles: true, cancelable: true });

  it.each([
    ['Tab on the last control goes to the first', 'last', false, 'first'],
    ['Shift+Tab on the first control goes to the last', 'first', true, 'last'],
    ['Tab from outside the dialog goes to its first control', 'tool', false, 'first'],
    ['Shift+Tab from outside goes to its last control', 'tool', true, 'last'],
  ])('%s', (_, from, shift, to) => {
    page(dialog);
    // jsdom lays nothing out; every control counts as shown.
    for (const el of document.querySelectorAll('button, input')) el.getClientRects = () => [{}];
    document.getElementById(from).focus();
    const event = tab(shift);
    trapDialogTab(event);
    expect(event.defaultPrevented).toBe(true);
    expect(document.activeElement.id).toBe(to);
  });

  it('leaves Tab between two inner controls to the browser', () => {
    page(dialog);
    for (const el of document.querySelectorAll('button, input')) el.getClientRects = () => [{}];
    document.getElementById('middle').focus();
    const event = tab(false);
    trapDialogTab(event);
    expect(event.defaultPrevented).toBe(false);
  });
});
