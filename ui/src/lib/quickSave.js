// Ctrl+S: the active sheet written whole as a UTF-8 CSV with a byte-order mark, CR LF line
// endings and every value quoted, to a path chosen in the save dialog.
import { documentDir, invoke, saveDialog } from '../client/index.js';
import { quickSaveFileName } from './names.js';

const NOT_TEXT_COLUMNS = new Set(['id', 'ordinal', 'ordinal_id', 'deleted_at']);

// Every text column of the sheet, also those that the grid view hides.
export function exportColumns(columns) {
  return (columns ?? []).filter((column) => !NOT_TEXT_COLUMNS.has(column));
}

export function quickSaveExportArgs(filename, table, columns) {
  return {
    filename,
    table,
    columns,
    limit: 1000,
    offset: 0,
    encoding: 'UTF-8',
    lineEnding: '\\r\\n',
    quoteAll: true,
    bom: true,
    all: true,
  };
}

// Resolves with the chosen path once the export has been started, or null when nothing was
// written (cancelled, or a step failed). A failure goes to the web view's console and, through
// onError({ name, message }), to the user; onSaved(table, path) tells of a started export.
export async function quickSave(sheet, { onError = () => {}, onSaved = () => {} } = {}) {
  if (!sheet) return null;
  const fail = (what, error) => {
    onError({ name: sheet.name, action: 'save', message: `（${what}）${String(error?.message ?? error)}` });
    return null;
  };
  let columns;
  try {
    const info = await invoke('invoke_info', { table: sheet.table });
    columns = exportColumns(info?.columns);
  } catch (error) {
    console.error('カラム情報取得エラー:', error);
    return fail('カラム情報を取得できません', error);
  }
  let folder;
  try {
    folder = await documentDir();
  } catch (error) {
    console.error('ディレクトリ取得エラー:', error);
    return fail('保存先のフォルダーを取得できません', error);
  }
  let path;
  try {
    path = await saveDialog({
      defaultPath: `${folder}/${quickSaveFileName(sheet.name)}`,
      filters: [{ name: 'CSVファイル', extensions: ['csv'] }],
    });
  } catch (error) {
    console.error('ファイルダイアログエラー:', error);
    return fail('保存ダイアログを開けません', error);
  }
  if (!path) return null;
  try {
    await invoke('invoke_export', quickSaveExportArgs(path, sheet.table, columns));
  } catch (error) {
    console.error('CSV保存エラー:', error);
    return fail('書き出しを始められません', error);
  }
  console.log('CSV保存完了:', path);
  onSaved(sheet.table, path);
  return path;
}
