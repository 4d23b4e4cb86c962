// Window-wide key policy shared by both windows: the web view's own actions for these keys
// (save page, find, reload, function keys) never run, but the page's handlers still see the
// keys, because the listener only prevents the default and never stops the event. It sits on
// the window in the bubbling phase, after the document's listeners (dialogs close on Escape
// there before the default is marked prevented).
const CTRL_CODES = new Set(['KeyS', 'KeyF', 'KeyR']);
const ANY_MODIFIER_CODES = new Set(['Escape', 'F1', 'F2', 'F3', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12']);

export function isSuppressedKey(event) {
  if (ANY_MODIFIER_CODES.has(event.code)) return true;
  return Boolean(event.ctrlKey) && CTRL_CODES.has(event.code);
}

// Installs the policy on a window; returns the function that removes it.
export function installKeyPolicy(target = window) {
  const onKeyDown = (event) => {
    if (isSuppressedKey(event)) event.preventDefault();
  };
  const onContextMenu = (event) => event.preventDefault();
  target.addEventListener('keydown', onKeyDown);
  target.addEventListener('contextmenu', onContextMenu);
  return () => {
    target.removeEventListener('keydown', onKeyDown);
    target.removeEventListener('contextmenu', onContextMenu);
  };
}
