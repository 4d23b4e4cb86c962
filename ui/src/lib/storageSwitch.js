// Moving the working database between memory and a SQLite file. Resolves with the new value of
// isInFileBase, or null when the mode stays as it was (cancelled dialog or a failure, which
// goes to the web view's console and, through onError({ name, message }), to the user).
import { documentDir, invoke, saveDialog } from '../client/index.js';

const why = (error) => String(error?.message ?? error);

export async function switchStorage(toFile, { onError = () => {} } = {}) {
  if (!toFile) {
    try {
      await invoke('invoke_to_memory_base');
      return false;
    } catch (error) {
      console.error('インメモリー切り替えエラー:', error);
      onError({ name: 'インメモリーへ', action: 'storage', message: why(error) });
      return null;
    }
  }
  let path;
  try {
    const folder = await documentDir();
    path = await saveDialog({
      defaultPath: folder,
      filters: [{ name: 'SQLiteファイル', extensions: ['sqlite'] }],
    });
  } catch (error) {
    console.error('ファイルダイアログエラー:', error);
    onError({ name: 'ファイルベースへ', action: 'storage', message: why(error) });
    return null;
  }
  if (!path) return null;
  try {
    await invoke('invoke_to_file_base', { file: path });
    return true;
  } catch (error) {
    console.error('ファイルベース切り替えエラー:', error);
    onError({ name: 'ファイルベースへ', action: 'storage', message: `${path}: ${why(error)}` });
    return null;
  }
}
