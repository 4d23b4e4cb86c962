// The column settings are read right after they change: a page load started in the next frame
// after a sort (which may come before React renders the change) requested the old order when
// the ref followed the list only at the render.
import { afterEach, describe, expect, it } from 'vitest';
import { act, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { useColumnSettings } from '../src/components/SheetView/useColumnSettings.js';
import { columnSettingsCache } from '../src/lib/columnSettings.js';

let root = null;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
});

function mount() {
  const hooks = {};
  function Probe() {
    const [, setOther] = useState(0);
    Object.assign(hooks, useColumnSettings('Tprobe001'), { setOther });
    return null;
  }
  root = createRoot(document.createElement('div'));
  act(() => root.render(<Probe />));
  return hooks;
}

describe('useColumnSettings', () => {
  it('holds a change in its ref and the cache before React renders it', () => {
    const hooks = mount();
    const list = [{ origin: 'col_1', name: 'A', index: 0, enable: true, width: 150 }];
    // Another update of the same component is waiting, as after an apply, so React cannot
    // compute the change at once and leaves it for the render.
    hooks.setOther(1);
    hooks.setColumns(() => list);
    expect(hooks.columnsRef.current).toBe(list);
    hooks.setColumns((prev) => prev.map((e) => ({ ...e, sorting: { sortOrder: 'asc', sortType: 'string' } })));
    expect(hooks.columnsRef.current[0].sorting).toEqual({ sortOrder: 'asc', sortType: 'string' });
    expect(columnSettingsCache.get('Tprobe001')[0].sorting).toEqual({ sortOrder: 'asc', sortType: 'string' });
  });
});
