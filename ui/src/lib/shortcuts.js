// The console's own key: Ctrl+Enter runs the editor's text from anywhere in the window. It is
// matched by the physical key code so that the keyboard layout does not matter; other modifiers
// held with Ctrl do not stop it.
export function isRunShortcut(event) {
  return event.code === 'Enter' && event.ctrlKey === true;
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
