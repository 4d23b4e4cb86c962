// Which key presses the sheet grid may take. The grid listens on the whole document once a cell
// has been clicked, so without this a letter typed into an open dialog replaced the selected
// cell's text, Enter opened a hidden editor and Tab moved the grid's selection.
//
// The grid takes a key only while no dialog, menu or search bar is open, and only when the key
// is aimed at the grid itself: the page, the grid's own elements, or the library's hidden copy
// and paste field, which holds the focus while a cell is selected.
import { isDialogTabKey } from './shortcuts.js';

const OPEN_LAYERS = '.modal.show, .modal-backdrop, .dropdown-menu.show, .search-bar, [data-testid="loading-overlay"]';
const CONTROLS = 'input, select, textarea, button, a[href], [contenteditable="true"], [role="dialog"], .dropdown';
const GRID_FOCUS_ID = 'HandsontableCopyPaste';

export function gridTakesKey(event, container, doc = document) {
  if (doc.querySelector(OPEN_LAYERS)) return false;
  const target = event.target;
  if (!target || target === doc.body || target === doc.documentElement) return true;
  if (target.id === GRID_FOCUS_ID) return true;
  if (container && container.contains(target)) return true;
  return !(target.closest && target.closest(CONTROLS));
}

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function visible(element) {
  return element.offsetParent !== null || element.getClientRects().length > 0;
}

// Tab and Shift+Tab go round the controls of the open dialog (the last one opened) and never
// leave it for the page below.
export function trapDialogTab(event, doc = document) {
  if (!isDialogTabKey(event)) return;
  const dialogs = doc.querySelectorAll('.modal.show');
  const dialog = dialogs[dialogs.length - 1];
  if (!dialog) return;
  const controls = [...dialog.querySelectorAll(FOCUSABLE)].filter(visible);
  if (controls.length === 0) {
    event.preventDefault();
    return;
  }
  const first = controls[0];
  const last = controls[controls.length - 1];
  const active = doc.activeElement;
  const inside = active && dialog.contains(active) && controls.includes(active);
  if (event.shiftKey && (!inside || active === first)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (!inside || active === last)) {
    event.preventDefault();
    first.focus();
  }
}

export function installDialogTabTrap(target = window) {
  const onKey = (event) => trapDialogTab(event, target.document ?? document);
  target.addEventListener('keydown', onKey);
  return () => target.removeEventListener('keydown', onKey);
}
