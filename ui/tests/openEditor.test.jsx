import { afterEach, describe, expect, it, vi } from 'vitest';
import { mount, settle } from './shellDom.js';
import { useOpenEditor } from '../src/components/SheetView/useOpenEditor.js';

let view;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
});

// A grid whose editor the test opens and closes.
function fakeGrid() {
  const editor = { open: false, isOpened: () => editor.open };
  return { editor, hot: { isDestroyed: false, getActiveEditor: () => editor } };
}

async function watched(hot, onChange) {
  const api = {};
  function Probe() {
    Object.assign(api, useOpenEditor({ current: hot }, onChange));
    return null;
  }
  view = await mount(<Probe />);
  return api;
}

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('useOpenEditor', () => {
  it('runs at once when no editor is open', async () => {
    const { hot } = fakeGrid();
    const api = await watched(hot, () => {});
    const fn = vi.fn();
    api.whenClosed(fn);
    expect(fn).toHaveBeenCalledTimes(1);
  });

  it('holds what waits until the open editor closes, and tells of both changes', async () => {
    const { hot, editor } = fakeGrid();
    const changes = [];
    const api = await watched(hot, (open) => changes.push(open));
    editor.open = true;
    api.watch();
    const fn = vi.fn();
    api.whenClosed(fn);
    await wait(600);
    expect(fn).not.toHaveBeenCalled();
    editor.open = false;
    await wait(600);
    await settle();
    expect(fn).toHaveBeenCalledTimes(1);
    expect(changes).toEqual([true, false]);
  });

  it('tells that the editor went when the view goes with it open', async () => {
    const { hot, editor } = fakeGrid();
    const changes = [];
    const api = await watched(hot, (open) => changes.push(open));
    editor.open = true;
    api.watch();
    await view.unmount();
    view = undefined;
    expect(changes).toEqual([true, false]);
  });
});
