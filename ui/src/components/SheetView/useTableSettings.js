// The table settings dialog's answer: the column list and, when it changed, the table's name.
import { useCallback } from 'react';
import { invoke } from '../../client/index.js';
import { columnSettingsCache } from '../../lib/columnSettings.js';
import { tableNameProblem } from '../../lib/names.js';

// Both go through `guard`, since the page is loaded again; a name that the native side would
// refuse is refused here before anything is dropped. A rename renames the sheet's entry in
// the list and its cached column settings once the native side has done it.
export function useTableSettings({ sheet, sheetRef, setColumns, setFiles, reloadNextFrame, guard, onError }) {
  return useCallback(
    ({ table, columns: list }) => {
      const old = sheet.table;
      const refused = tableNameProblem(table);
      if (table !== old && refused) {
        onError({ name: sheet.name, action: 'rename', message: refused });
        return false;
      }
      guard(() => {
        setColumns(list);
        if (table === old) {
          reloadNextFrame();
          return;
        }
        invoke('invoke_table_name_change', { old, new: table }).then(
          () => {
            columnSettingsCache.rename(old, table);
            setFiles((prev) => prev.map((f) => (f.table === old ? { ...f, table } : f)));
          },
          (error) => {
            console.error('テーブル名変更エラー:', error);
            onError({
              name: sheetRef.current.name,
              action: 'rename',
              message: `「${table}」: ${String(error?.message ?? error)}`,
            });
          },
        );
      });
    },
    [sheet.table, sheet.name, sheetRef, setColumns, setFiles, reloadNextFrame, guard, onError],
  );
}
