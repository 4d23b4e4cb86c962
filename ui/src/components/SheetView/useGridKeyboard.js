// The keyboard's way into and out of the sheet grid. Tab reaches the grid through its entry
// (a focusable mark just before it): the selected cell, or the first one, is selected and the
// grid takes the keys, so that Tab inside it moves between cells as the grid does. Ctrl+Tab
// (Ctrl+Shift+Tab backwards) leaves the grid for the next (previous) control of the window:
// the header buttons, the tab strip and the status bar after it, the toolbar before it.
import { useCallback, useEffect } from 'react';
import { beside } from '../../lib/focusOrder.js';

// By the key's place as well as its name: with Shift held, the web view may name Tab
// "Unidentified" (the system's left tab).
export function isLeaveGridKey(event) {
  const tab = event.key === 'Tab' || event.code === 'Tab' || event.keyCode === 9;
  return tab && event.ctrlKey && !event.altKey && !event.metaKey;
}

export function useGridKeyboard({ hotRef, entryRef, gridAreaRef }) {
  // The entry takes no click (see gridlark.css): only Tab and Shift+Tab bring the focus here.
  const onEntryFocus = useCallback(() => {
    const hot = hotRef.current;
    if (!hot) return;
    const [first] = hot.getSelectedRange?.() ?? [];
    const row = first ? first.highlight.row : 0;
    const col = first ? first.highlight.col : 0;
    // The grid reads its keys from the whole page while it listens, and takes the focus from
    // the entry for its own editor field.
    hot.listen();
    hot.selectCell(Math.max(0, row), Math.max(0, col), undefined, undefined, true, false);
  }, [hotRef]);

  useEffect(() => {
    const onKeyDown = (event) => {
      const hot = hotRef.current;
      if (!isLeaveGridKey(event) || !hot || !hot.isListening()) return;
      // An open dialog keeps the focus to itself.
      if (document.querySelector('.modal.show')) return;
      // Before the grid, which would take it as a Tab of its own.
      event.preventDefault();
      event.stopImmediatePropagation();
      // A cell being edited keeps what was typed, as a click elsewhere would.
      const editor = hot.getActiveEditor?.();
      if (editor?.isOpened?.()) editor.finishEditing();
      hot.unlisten();
      const area = gridAreaRef.current;
      const inCells = (e) => e === entryRef.current || (area?.contains(e) && !e.closest('.ht_clone_top'));
      const target = beside(entryRef.current, !event.shiftKey, { skip: inCells });
      target?.focus();
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [hotRef, entryRef, gridAreaRef]);

  return { onEntryFocus };
}
