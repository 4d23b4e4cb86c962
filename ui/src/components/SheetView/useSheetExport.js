// The export of the shown sheet: the save dialog, the command and the toast shown while the
// file is being written.
import { useCallback, useState } from 'react';
import { flushSync } from 'react-dom';
import { documentDir, invoke, saveDialog } from '../../client/index.js';
import { shownColumns } from '../../lib/columnSettings.js';
import { writtenNotice } from '../../lib/writeQuestion.js';
import { useEvent } from '../../hooks/useEvent.js';

// beforeWrite() settles the edits pending first (see useApplyGuard); onExported(key, path,
// { whole, notice }) tells of an export that was started, by the sheet's key, which a rename
// keeps; onError(failure) shows a failure to the user.
export function useSheetExport({ sheet, columnsRef, pageSize, offset, sessionRef, beforeWrite, onExported, onError }) {
  const [showToast, setShowToast] = useState(false);
  useEvent('emit-finish', () => setShowToast(false));

  const exportSheet = useCallback(
    async (options) => {
      const written = await beforeWrite();
      if (written === 'cancel') return;
      let path;
      try {
        const folder = await documentDir();
        path = await saveDialog({ defaultPath: folder, filters: [{ name: 'CSVファイル', extensions: ['csv'] }] });
      } catch (error) {
        console.error('保存先選択エラー:', error);
        return;
      }
      if (!path) return;
      // On the page before the command leaves: a small export can finish, and its
      // "emit-finish" arrive, before a batched render would have shown the toast at all.
      flushSync(() => setShowToast(true));
      // The page alone is the rows as the grid shows them (their sort, filters, offset and
      // size), named by id; rows that exist only in the view are not stored yet.
      const session = sessionRef.current;
      const pageIds = options.all ? undefined : (session?.rows ?? []).filter((r) => !r.isNew).map((r) => r.id);
      try {
        await invoke('invoke_export', {
          filename: path,
          table: sheet.table,
          columns: shownColumns(columnsRef.current).map((e) => e.origin),
          limit: pageSize,
          offset,
          encoding: options.encoding,
          lineEnding: options.lineEnding,
          quoteAll: options.quoteAll,
          bom: options.bom,
          all: options.all,
          ...(pageIds ? { ids: pageIds } : {}),
        });
        onExported(sheet.key ?? sheet.table, path, { whole: options.all, notice: writtenNotice('export', written) });
      } catch (error) {
        console.error('エクスポートエラー:', error);
        onError({ name: sheet.name, action: 'export', message: String(error?.message ?? error) });
        setShowToast(false);
      }
    },
    [sheet.table, sheet.key, sheet.name, columnsRef, pageSize, offset, sessionRef, beforeWrite, onExported, onError],
  );

  const hideToast = useCallback(() => setShowToast(false), []);
  return { exportSheet, showToast, hideToast };
}
