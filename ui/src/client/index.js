// The one module that touches the web-view layer's native channel (window.__wv, injected by
// the layer into every page before the page's scripts). Components use only these functions;
// tests mock window.__wv or this module.
//
// Every function answers a Promise. A rejection carries the native side's error text (a
// string), e.g. "Command foo not found" or the capability's refusal.

// The layer's own event for files dropped on a window; sent only to that window.
export const FILE_DROP_EVENT = 'webview://file-drop';
// The layer's own event for a close asked for by the title bar or the window manager, sent
// instead of closing while the window's page listens to it.
export const CLOSE_REQUESTED_EVENT = 'webview://close-requested';

const channel = () => {
  const wv = typeof window === 'undefined' ? undefined : window.__wv;
  if (!wv) throw 'the native channel is not available';
  return wv;
};

// Calls a command by name with JSON arguments; resolves with its answer (null when none).
export function invoke(command, args = {}) {
  try {
    return channel().invoke(command, args);
  } catch (e) {
    return Promise.reject(e);
  }
}

// Calls a command like invoke() but resolves with its answer's JSON text, unparsed: a large
// answer is then read only as far as it is needed.
export function invokeText(command, args = {}) {
  try {
    return channel().invokeText(command, args);
  } catch (e) {
    return Promise.reject(e);
  }
}

// Listens to an event sent to every window; handler({ event, id, payload }). Resolves with a
// function that stops listening (calling it twice does nothing the second time).
export function listen(event, handler) {
  try {
    return channel().listen(event, handler);
  } catch (e) {
    return Promise.reject(e);
  }
}

// Files dropped on this window: handler receives { paths: string[] }.
export function onFileDrop(handler) {
  return listen(FILE_DROP_EVENT, (e) => handler(e.payload));
}

// While listened to, closing this window by its title bar is left to handler(); the page then
// closes it with closeWindow().
export function onCloseRequested(handler) {
  return listen(CLOSE_REQUESTED_EVENT, () => handler());
}

// Closes this window without asking again.
export const closeWindow = () => invoke('plugin:window|close');

// The label of the window that shows this page ("main", "editor-sql", ...).
export function currentWindowLabel() {
  try {
    return channel().label;
  } catch {
    return '';
  }
}

export const getVersion = () => invoke('plugin:app|version');

// Sets the title of this window.
export const setTitle = (title) => invoke('plugin:window|set_title', { title: String(title) });

// Resolves with [{ label, title }] of every open window.
export const getAllWindows = () => invoke('plugin:window|get_all_windows');

export const focusWindow = (label) => invoke('plugin:window|set_focus', { label });

// Creates a window; options: { url, title, width, height }. Rejects when a window with that
// label is already open.
export function createWindow(label, options = {}) {
  const { url = '/', title = '', width = 800, height = 600 } = options;
  return invoke('plugin:webview|create_webview_window', { label, url, title, width, height });
}

// The user's documents folder (the home folder when the system names none).
export const documentDir = () => invoke('plugin:path|resolve_directory', { directory: 'Document' });

// options: { multiple, filters: [{name, extensions}], defaultPath, title }; resolves with a
// path, a list of paths (multiple) or null when cancelled.
export const openDialog = (options = {}) => invoke('plugin:dialog|open', { ...options });

// options: { defaultPath, filters, title }; resolves with a path or null when cancelled.
export const saveDialog = (options = {}) => invoke('plugin:dialog|save', { ...options });

export const readClipboardText = () => invoke('plugin:clipboard-manager|read_text');
