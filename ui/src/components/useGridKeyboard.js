// The keyboard's way into and out of the sheet grid. Tab reaches the grid through its entry
// (a focusable mark just before it): the selected cell, or the first one, is selected and the
// grid takes the keys, so that Tab inside it moves between cells as the grid does. Ctrl+Tab
// (Ctrl+Shift+Tab backwards) leaves the grid for the next (previous) control of the window:
// the header buttons, the tab strip and the status bar after it, the toolbar before it.
import { useCallback, useEffect, useRef } from 'react';
import { beside } from '../lib/focusOrder.js';

// By the key's place as well as its name: with Shift held, the web view may name Tab
// "Unidentified" (the system's left tab).
export function isLeaveGridKey(event) {
  const tab = event.key === 'Tab' || event.code === 'Tab' || event.keyCode === 9;
  return tab && event.ctrlKey && !event.altKey && !event.metaKey;
}

// The grid's hidden text field (its cell editor) would otherwise be a stop of its own in the
// Tab order, where Shift+Tab moves the selection instead of the focus; the grid focuses it
// itself when a cell is edited.
function untabEditorField(area) {
  for (const field of area?.querySelectorAll('.handsontableInput') ?? []) field.tabIndex = -1;
}

export function useGridKeyboard({ hotRef, entryRef, gridAreaRef }) {
  const pointerRef = useRef(false);

  // Focus that a click brings is the grid's own business; only Tab enters here.
  const onEntryPointerDown = useCallback(() => {
    pointerRef.current = true;
  }, []);

  const onEntryFocus = useCallback(() => {
    const hot = hotRef.current;
    if (pointerRef.current || !hot) {
      pointerRef.current = false;
      return;
    }
    const [first] = hot.getSelectedRange?.() ?? [];
    const row = first ? first.highlight.row : 0;
    const col = first ? first.highlight.col : 0;
    hot.listen();
    // Without moving the focus away from the entry: the grid reads keys from the whole page.
    hot.selectCell(Math.max(0, row), Math.max(0, col), undefined, undefined, true, false);
    untabEditorField(gridAreaRef.current);
  }, [hotRef, gridAreaRef]);

  useEffect(() => {
    const onKeyDown = (event) => {
      const hot = hotRef.current;
      if (!isLeaveGridKey(event) || !hot || !hot.isListening()) return;
      // Before the grid, which would take it as a Tab of its own.
      event.preventDefault();
      event.stopImmediatePropagation();
      // A cell being edited keeps what was typed, as a click elsewhere would.
      const editor = hot.getActiveEditor?.();
      if (editor?.isOpened?.()) editor.finishEditing();
      hot.unlisten();
      const area = gridAreaRef.current;
      untabEditorField(area);
      const inCells = (e) => e === entryRef.current || (area?.contains(e) && !e.closest('.ht_clone_top'));
      const target = beside(entryRef.current, !event.shiftKey, { skip: inCells });
      target?.focus();
    };
    // A field made after the last of those (a new grid for a new page) is taken out when it
    // first gets the focus.
    const onFocusIn = (event) => {
      if (event.target?.classList?.contains('handsontableInput')) event.target.tabIndex = -1;
    };
    const area = gridAreaRef.current;
    window.addEventListener('keydown', onKeyDown, true);
    area?.addEventListener('focusin', onFocusIn);
    return () => {
      window.removeEventListener('keydown', onKeyDown, true);
      area?.removeEventListener('focusin', onFocusIn);
    };
  }, [hotRef, entryRef, gridAreaRef]);

  return { onEntryFocus, onEntryPointerDown };
}
