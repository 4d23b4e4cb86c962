// The native windows under the test display (the real dialogs, the program's windows) driven
// through xdotool and the helpers of ui/e2e/tools/, as a user or the window manager would.
import { execFileSync } from 'node:child_process';
import { startProcess, stopProcess } from './processes.mjs';
import { builtTool } from './tools.mjs';
import { sleep, waitFor } from './wait.mjs';

export function xdotool(display, ...args) {
  return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, timeout: 10000 })
    .toString()
    .trim();
}

// The X window id of the first window titled exactly `title`, once it is shown.
export function nativeWindow(display, title, timeout = 10000) {
  const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  return waitFor(
    () => {
      try {
        return xdotool(display, 'search', '--onlyvisible', '--name', pattern).split('\n')[0] || null;
      } catch {
        return null; // xdotool exits 1 while nothing matches
      }
    },
    { timeout, message: `a window titled ${title}` },
  );
}

// Keys (xdotool names: "Return", "Escape", "ctrl+l") sent to a native window.
export function keys(display, windowId, ...names) {
  xdotool(display, 'windowfocus', '--sync', windowId);
  xdotool(display, 'key', '--window', windowId, ...names);
}

export function typeText(display, windowId, text) {
  xdotool(display, 'windowfocus', '--sync', windowId);
  xdotool(display, 'type', '--window', windowId, '--delay', '20', text);
}

// Finds the window titled `title` and sends it keys (and text first, if given). A dialog may
// replace its X window while it settles, so a vanished window is looked up again.
export async function inWindow(display, title, { text, keys: names = [] } = {}) {
  let lastError;
  for (let attempt = 0; attempt < 5; attempt++) {
    try {
      const id = await nativeWindow(display, title);
      if (text) {
        typeText(display, id, text);
        await sleep(300);
      }
      if (names.length) keys(display, id, ...names);
      return;
    } catch (e) {
      lastError = e;
      await sleep(300);
    }
  }
  throw lastError;
}

// Drags `paths` from a small helper window (tools/drag_source.c) and drops them at `to` (screen
// coordinates; the main window sits at the top left), so the drop goes through the window
// system's drag and drop like a user's. Answers the helper's window id.
export async function dragFiles(display, paths, { to = { x: 400, y: 300 } } = {}) {
  const binary = builtTool('drag_source', () =>
    execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0']).toString().trim().split(/\s+/),
  );
  const helper = startProcess(binary, paths, {
    ...process.env,
    DISPLAY: display,
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
  });
  try {
    const id = await nativeWindow(display, 'drag-source');
    const from = { x: 1100, y: 160 }; // inside the helper, which places itself at 1000,100
    xdotool(display, 'mousemove', String(from.x), String(from.y));
    await sleep(200);
    xdotool(display, 'mousedown', '1');
    await sleep(200);
    const steps = 20;
    for (let i = 1; i <= steps; i++) {
      const x = Math.round(from.x + ((to.x - from.x) * i) / steps);
      const y = Math.round(from.y + ((to.y - from.y) * i) / steps);
      xdotool(display, 'mousemove', String(x), String(y));
      await sleep(40);
    }
    await sleep(300);
    xdotool(display, 'mouseup', '1');
    await sleep(300);
    return id;
  } finally {
    await stopProcess(helper);
  }
}

// Asks the native window `windowId` to close as the window manager does for its close button
// (tools/close_request.c).
export function requestClose(display, windowId) {
  const binary = builtTool('close_request', () => ['-lX11']);
  execFileSync(binary, [String(windowId)], { env: { ...process.env, DISPLAY: display }, timeout: 10000 });
}
