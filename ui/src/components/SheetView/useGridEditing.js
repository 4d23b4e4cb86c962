// Editing of the sheet grid: the grid hooks that turn edits, insertions and removals into
// pending batches, the context menu's own items, and the bookkeeping that keeps the pending
// and redo lists in step with the grid's undo history.
import { useCallback, useEffect, useMemo, useRef } from 'react';
import { readClipboardText } from '../../client/index.js';
import { EDIT_SOURCES, EditSession, INSERT_SOURCE } from '../../lib/editSession.js';
import { parseClipboardText, pasteBlock, pasteWrites } from '../../lib/pasteText.js';
import { trackUndoSteps } from '../../lib/undoSteps.js';

// The plain text of the paste being handled, taken before the grid reads it: the grid's own
// reading splits a quoted cell at its TAB and keeps its doubled quotes.
function usePastedText() {
  const textRef = useRef(null);
  useEffect(() => {
    let timer = null;
    const onPaste = (event) => {
      const data = event.clipboardData;
      const html = data?.getData('text/html') ?? '';
      // A copied HTML table is read by the grid from its cells, not from the text.
      textRef.current = data && !/<table/i.test(html) ? data.getData('text/plain') : null;
      clearTimeout(timer);
      timer = setTimeout(() => {
        textRef.current = null;
      }, 0);
    };
    window.addEventListener('paste', onPaste, true);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('paste', onPaste, true);
    };
  }, []);
  return textRef;
}

// onPasteCut(count): a paste left `count` values out, right of the grid's last column;
// onEditorOpened(): the grid opened a cell editor.
export function useGridEditing({ hotRef, onPendingChange, onPasteCut = () => {}, onEditorOpened = () => {} }) {
  const onEditorOpenedRef = useRef(onEditorOpened);
  onEditorOpenedRef.current = onEditorOpened;
  const sessionRef = useRef(null);
  const pastedTextRef = usePastedText();
  const onPasteCutRef = useRef(onPasteCut);
  onPasteCutRef.current = onPasteCut;
  const trackerRef = useRef(null);
  // Temporary ids stay unique for as long as the view is mounted, across page loads.
  const nextTempIdRef = useRef(-1);

  const takeTempIds = useCallback((n) => {
    const first = nextTempIdRef.current;
    nextTempIdRef.current -= n;
    return Array.from({ length: n }, (_, k) => first - k);
  }, []);

  const notify = useCallback(() => {
    onPendingChange(sessionRef.current ? sessionRef.current.pending.length : 0);
  }, [onPendingChange]);

  // A new session for a page about to be shown; the grid is built right after.
  const startSession = useCallback(
    ({ table, origins, page, tail, bounds }) => {
      sessionRef.current = new EditSession({ table, origins, page, tail, bounds, takeTempIds });
      notify();
      return sessionRef.current;
    },
    [takeTempIds, notify],
  );

  // Once the grid holds the page: it may have added its one empty row while loading. A grid
  // that showed the page before keeps nothing of it: its undo history goes with the old session.
  const attachGrid = useCallback(
    (hot) => {
      const session = sessionRef.current;
      trackerRef.current?.detach();
      hot.undoRedo.clear();
      session.reconcile(hot.countRows());
      trackerRef.current = trackUndoSteps(hot.undoRedo, session, {
        rowCount: () => hot.countRows(),
        onChange: (restored) => {
          if (restored) hot.render();
          notify();
        },
      });
      notify();
    },
    [notify],
  );

  // After an apply whose page load did not replace the grid: nothing stays pending, the grid's
  // undo history goes (an undo would bring the applied batches back), and the grid takes no
  // more edits, since its new rows are stored now under ids that only the next page tells.
  const settleApplied = useCallback(() => {
    const session = sessionRef.current;
    const hot = hotRef.current;
    if (!session) return;
    session.applied();
    if (hot && !hot.isDestroyed) {
      hot.undoRedo?.clear();
      trackerRef.current?.rebase();
      hot.updateSettings({ readOnly: true });
    }
    notify();
  }, [hotRef, notify]);

  const edit = useMemo(
    () => ({
      // A grid that takes no edits (a sheet still loading, an apply just made) keeps its cells:
      // cut, paste and fill would otherwise change cells that no statement records.
      beforeChange(changes, source) {
        if (hotRef.current?.getSettings().readOnly && EDIT_SOURCES.has(source)) return false;
        return undefined;
      },
      afterChange(changes, source) {
        const session = sessionRef.current;
        const hot = hotRef.current;
        if (!session || !hot || !changes || !EDIT_SOURCES.has(source)) return;
        // The source row keeps the column order the page was requested in, which is the order
        // of the session's columns even after the user dragged columns around.
        session.edit(changes, (row) => hot.getSourceDataAtRow(row));
        notify();
      },
      // The keyboard paste: the cells as they were copied, as wide as the widest copied row and
      // no wider than the grid, whose columns are the sheet's.
      beforePaste(data) {
        const hot = hotRef.current;
        if (!hot) return undefined;
        if (hot.getSettings().readOnly) return false;
        const rows = pastedTextRef.current !== null ? parseClipboardText(pastedTextRef.current) : data;
        // Where the grid puts the block: the left edge of the last selected range.
        const selected = hot.getSelectedLast();
        const col = selected ? Math.min(selected[1], selected[3]) : 0;
        const { block, dropped } = pasteBlock(rows, Math.max(0, col), hot.countCols());
        if (dropped > 0) onPasteCutRef.current(dropped);
        if (block.length === 0 || block[0].length === 0) return false;
        data.splice(0, data.length, ...block);
        return undefined;
      },
      afterBeginEditing() {
        onEditorOpenedRef.current();
      },
      afterCreateRow(index, amount, source) {
        sessionRef.current?.rowsCreated(index, amount, source);
      },
      beforeRemoveRow(index, amount, source) {
        if (hotRef.current?.getSettings().readOnly) return false;
        sessionRef.current?.rowsRemoving(index, amount, source);
        return undefined;
      },
    }),
    [hotRef, notify, pastedTextRef],
  );

  const insertRows = useCallback(
    (selection, below) => {
      const hot = hotRef.current;
      const session = sessionRef.current;
      const range = selection?.[0];
      if (!hot || !session || !range || hot.getSettings().readOnly) return;
      const a = Math.max(0, Math.min(range.start.row, range.end.row));
      const b = Math.max(a, Math.max(range.start.row, range.end.row));
      const { index, amount } = session.prepareInsert(a, b, below);
      hot.alter('insert_row', index, amount, INSERT_SOURCE);
      notify();
    },
    [hotRef, notify],
  );

  // Each written cell is an ordinary edit with its own batch and undo step.
  const pasteFromMenu = useCallback(
    async (selection) => {
      let text;
      try {
        text = await readClipboardText();
      } catch (error) {
        console.error('クリップボード読み込みエラー:', error);
        return;
      }
      const hot = hotRef.current;
      if (!hot || hot.getSettings().readOnly) return;
      const started = hot.getSelectedRangeLast()?.from ?? selection?.[selection.length - 1]?.start;
      if (!started) return;
      const lines = parseClipboardText(text);
      const writes = pasteWrites(lines, Math.max(0, started.row), Math.max(0, started.col), hot.countCols());
      const dropped = lines.flat().filter((value) => value !== '').length - writes.filter((w) => w[2] !== '').length;
      if (dropped > 0) onPasteCutRef.current(dropped);
      for (const [row, col, value] of writes) hot.setDataAtCell(row, col, value, 'edit');
    },
    [hotRef],
  );

  const onMenu = useCallback(
    (key, selection) => {
      if (key === 'insert_row_above') insertRows(selection, false);
      else if (key === 'insert_row_below') insertRows(selection, true);
      else if (key === 'paste') pasteFromMenu(selection);
    },
    [insertRows, pasteFromMenu],
  );

  return { sessionRef, startSession, attachGrid, edit, onMenu, settleApplied };
}
