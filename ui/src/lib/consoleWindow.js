// Opens the SQL console window, or gives the open one the focus: there is only ever one console,
// and a console that was closed starts empty when it is opened again (its page starts afresh).
import { createWindow, focusWindow, getAllWindows, getVersion } from '../client/index.js';

export const CONSOLE_LABEL = 'editor-sql';
export const CONSOLE_PATH = '/editor/sql';
export const CONSOLE_WIDTH = 800;
export const CONSOLE_HEIGHT = 480;

export function consoleTitle(version) {
  return `Gridlark v${version} - SQL Editor`;
}

// Failures of the window calls are not reported to the user; the promise always resolves, with
// "focused", "created" or "failed", so that callers and tests can tell what happened.
export async function openSqlConsole() {
  try {
    const windows = await getAllWindows();
    if (Array.isArray(windows) && windows.some((w) => w && w.label === CONSOLE_LABEL)) {
      await focusWindow(CONSOLE_LABEL);
      return 'focused';
    }
    const version = await getVersion();
    await createWindow(CONSOLE_LABEL, {
      url: CONSOLE_PATH,
      title: consoleTitle(version),
      width: CONSOLE_WIDTH,
      height: CONSOLE_HEIGHT,
    });
    return 'created';
  } catch {
    return 'failed';
  }
}
