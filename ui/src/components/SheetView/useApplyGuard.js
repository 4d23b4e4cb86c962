// Applying the pending edits, and the guard that every action dropping them goes through.
import { useCallback, useRef } from 'react';
import { invoke } from '../../client/index.js';

// `sheetRef` holds the shown sheet's record, `loaderRef` the page loader, `question(name, count)`
// asks the user (see usePendingQuestion). onApplied(key) tells of an apply that reached the
// table, by the sheet's key, which a rename keeps; onError(failure) shows a failure to the user.
export function useApplyGuard({ editing, hotRef, sheetRef, loaderRef, overlay, question, onApplied, onError }) {
  const { sessionRef, settleApplied } = editing;
  const applyingRef = useRef(null);
  const hasPending = useCallback(() => !!sessionRef.current?.hasPending(), [sessionRef]);

  // Sends the pending list once; a second request while one is on its way (a click and Enter
  // on the still focused button, the menu) gets the same answer and sends nothing. Resolves
  // true when the statements reached the table. `reload` false leaves the page to the action
  // that follows.
  const apply = useCallback(
    ({ reload = true } = {}) => {
      if (applyingRef.current) return applyingRef.current;
      const session = sessionRef.current;
      if (!session || !session.hasPending()) return Promise.resolve(true);
      const table = sheetRef.current.table;
      const run = (async () => {
        overlay.show();
        try {
          await invoke('invoke_update', { table, list: session.statements() });
        } catch (error) {
          console.error('データ更新エラー:', error);
          onError({
            name: sheetRef.current.name,
            action: 'apply',
            message: `変更はそのまま残っています。${String(error?.message ?? error)}`,
          });
          overlay.hide();
          return false;
        }
        onApplied(sheetRef.current.key ?? table);
        try {
          // The page load starts a new session: the lists are emptied and the undo history with it.
          if (reload) await loaderRef.current?.loadPage();
        } finally {
          // A page load that failed (or was overtaken, or not made) left this session in place.
          if (sessionRef.current === session) settleApplied();
          overlay.hide();
        }
        return true;
      })();
      applyingRef.current = run;
      run.finally(() => {
        applyingRef.current = null;
      });
      return run;
    },
    [sessionRef, settleApplied, sheetRef, loaderRef, overlay, onApplied, onError],
  );

  // Runs `action`, which would drop the pending edits (a page load, closing the sheet), only
  // once the user has chosen: apply them first, drop them, or keep everything as it is.
  // Resolves true when the action ran.
  const guard = useCallback(
    async (action) => {
      if (applyingRef.current) await applyingRef.current;
      const session = sessionRef.current;
      if (!session || !session.hasPending()) {
        action();
        return true;
      }
      const choice = await question(sheetRef.current.name, session.pending.length);
      if (choice === 'cancel') return false;
      if (choice === 'apply' && !(await apply({ reload: false }))) return false;
      action();
      return true;
    },
    [sessionRef, sheetRef, question, apply],
  );

  // Before the sheet is written to a file while edits are pending: apply them first, write what
  // is stored, or write nothing. An open editor is committed first, so its text counts too.
  // Resolves "none" (nothing pending), "apply", "stored" or "cancel".
  const beforeWrite = useCallback(async () => {
    const editor = hotRef.current?.getActiveEditor?.();
    if (editor?.isOpened?.()) editor.finishEditing();
    if (applyingRef.current) await applyingRef.current;
    const session = sessionRef.current;
    if (!session || !session.hasPending()) return 'none';
    const choice = await question(sheetRef.current.name, session.pending.length, { writing: true });
    if (choice === 'apply') return (await apply()) ? 'apply' : 'cancel';
    return choice === 'discard' ? 'stored' : 'cancel';
  }, [hotRef, sessionRef, sheetRef, question, apply]);

  return { apply, guard, hasPending, beforeWrite };
}
