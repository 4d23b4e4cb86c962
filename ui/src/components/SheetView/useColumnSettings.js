// The column-settings list of the shown sheet, written through to ColumnSettingsCache on every
// change so that the next mount of a view of the same table starts from it.
import { useCallback, useRef, useState } from 'react';
import { columnSettingsCache } from '../../lib/columnSettings.js';

export function useColumnSettings(table) {
  const [columns, setState] = useState(() => columnSettingsCache.get(table));
  const columnsRef = useRef(columns);
  const tableRef = useRef(table);
  tableRef.current = table;

  // Each change is computed from the latest list, so changes that arrive close together are
  // all kept; the ref follows at once for callbacks that run before the next render.
  const setColumns = useCallback((update) => {
    setState((prev) => {
      const next = typeof update === 'function' ? update(prev) : update;
      if (next !== prev) {
        columnSettingsCache.put(tableRef.current, next);
        columnsRef.current = next;
      }
      return next;
    });
  }, []);

  return { columns, columnsRef, setColumns };
}
