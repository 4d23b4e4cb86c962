// The one module that touches the web-view layer's native channel. Components use only these
// functions (tests mock this module). Placeholder until the layer's client is built.
const notBuilt = (name) => () => Promise.reject(new Error(`${name}: not built`));

// Calls one of the program's commands; resolves with its answer, rejects with its error text.
export const invoke = notBuilt('invoke'); // (command, args = {}) => Promise<any>
// Listens to an event sent to every window; resolves with a function that stops listening.
export const listen = notBuilt('listen'); // (event, handler({event, payload})) => Promise<() => void>
// Files dropped on this window: handler receives { paths: string[] }.
export const onFileDrop = notBuilt('onFileDrop'); // (handler) => Promise<() => void>
export const getVersion = notBuilt('getVersion'); // () => Promise<string>
export const setTitle = notBuilt('setTitle'); // (title) => Promise<void> (this window)
export const getAllWindows = notBuilt('getAllWindows'); // () => Promise<Array<{label}>>
export const focusWindow = notBuilt('focusWindow'); // (label) => Promise<void>
// Creates a window; options: { url, title, width, height }.
export const createWindow = notBuilt('createWindow'); // (label, options) => Promise<void>
export const documentDir = notBuilt('documentDir'); // () => Promise<string>
// options: { multiple, filters: [{name, extensions}], defaultPath, title }; resolves with a
// path, a list of paths (multiple) or null when cancelled.
export const openDialog = notBuilt('openDialog');
// options: { defaultPath, filters, title }; resolves with a path or null when cancelled.
export const saveDialog = notBuilt('saveDialog');
export const readClipboardText = notBuilt('readClipboardText'); // () => Promise<string>
