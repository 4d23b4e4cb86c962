// The console's own key: Ctrl+Enter runs the editor's text from anywhere in the window. It is
// matched by the physical key code so that the keyboard layout does not matter; other modifiers
// held with Ctrl do not stop it.
export function isRunShortcut(event) {
  return event.code === 'Enter' && event.ctrlKey === true;
}
