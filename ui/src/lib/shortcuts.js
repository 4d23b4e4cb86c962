// The program's own keys, each told apart here and nowhere else; the handler that acts on a key
// lives with what it acts on (the console, the tabs view, the sheet view, the grid's way out,
// the dialogs). The web view's own actions for some of these keys are kept from running by the
// window-wide key policy (keyPolicy.js), which leaves the keys to these handlers.

// Ctrl+Enter runs the console editor's text from anywhere in the window. It is matched by the
// physical key code so that the keyboard layout does not matter; other modifiers held with Ctrl
// do not stop it.
export function isRunShortcut(event) {
  return event.code === 'Enter' && event.ctrlKey === true;
}

// Ctrl+S saves the shown sheet as a CSV file; by the key's place, like the key policy.
export function isQuickSaveKey(event) {
  return Boolean(event.ctrlKey) && event.code === 'KeyS';
}

// Ctrl+F shows or hides the search bar.
export function isSearchKey(event) {
  return Boolean(event.ctrlKey) && event.code === 'KeyF';
}

// Escape closes the search bar, also when the focus is no longer in its field.
export function isCloseSearchKey(event) {
  return event.key === 'Escape';
}

// Ctrl+Tab (Ctrl+Shift+Tab backwards) leaves the grid for the next (previous) control. By the
// key's place as well as its name: with Shift held, the web view may name Tab "Unidentified"
// (the system's left tab).
export function isLeaveGridKey(event) {
  const tab = event.key === 'Tab' || event.code === 'Tab' || event.keyCode === 9;
  return tab && event.ctrlKey && !event.altKey && !event.metaKey;
}

// Tab and Shift+Tab alone move between the controls of an open dialog.
export function isDialogTabKey(event) {
  return event.key === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey;
}

// The grid's undo and redo, which reach the shown sheet from anywhere in the main window but
// a text field: Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo. Answers 'undo', 'redo' or null.
export function undoKey(event) {
  if (!event.ctrlKey || event.altKey || event.metaKey) return null;
  const key = event.code || `Key${String(event.key).toUpperCase()}`;
  if (key === 'KeyZ') return event.shiftKey ? 'redo' : 'undo';
  if (key === 'KeyY' && !event.shiftKey) return 'redo';
  return null;
}
