// The column-settings list of the shown sheet, written through to ColumnSettingsCache on every
// change so that the next mount of a view of the same table starts from it.
import { useCallback, useRef, useState } from 'react';
import { columnSettingsCache } from '../../lib/columnSettings.js';

export function useColumnSettings(table) {
  const [columns, setState] = useState(() => columnSettingsCache.get(table));
  const columnsRef = useRef(columns);
  const tableRef = useRef(table);
  tableRef.current = table;

  // Each change is computed from the latest list, which the ref holds: every change goes
  // through here, and the ref follows at once, not at the next render, so that a page load
  // started right after a change (in the next frame, which may come before React renders)
  // requests the columns, sort and filters the change made.
  const setColumns = useCallback((update) => {
    const prev = columnsRef.current;
    const next = typeof update === 'function' ? update(prev) : update;
    if (next === prev) return;
    columnSettingsCache.put(tableRef.current, next);
    columnsRef.current = next;
    setState(next);
  }, []);

  return { columns, columnsRef, setColumns };
}
