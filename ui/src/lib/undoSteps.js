// Keeps the edit session in step with the grid's own undo history. The grid records one step
// per action (an edit, an insertion or removal of several rows, each row a paste adds); the
// session records the batches. Each recorded step remembers the session as it was before the
// step, and, once undone, as it was after, so undo and redo move whole groups of batches and
// restore the row entries exactly, whatever number of batches the step made.
//
// onChange(restored) runs after every recorded step (false) and after every undo or redo
// (true), when the row entries may have changed under rows the grid has already drawn.
//
// The view's own grid hooks are registered before the grid's undo recorder, so for every
// action the session has already changed when the recorder notes the step.

//
// A grid that takes the next page in place is tracked again for the new session: `detach`
// gives the recorder back its own methods first, so no step is ever noted for an old session.
export function trackUndoSteps(undoRedo, session, { rowCount, onChange }) {
  const steps = new WeakMap();
  let baseline = session.snapshot();
  const own = { done: undoRedo.done, undo: undoRedo.undo, redo: undoRedo.redo };
  const done = own.done.bind(undoRedo);
  const undo = own.undo.bind(undoRedo);
  const redo = own.redo.bind(undoRedo);

  undoRedo.done = (action) => {
    if (undoRedo.ignoreNewActions) {
      done(action);
      return;
    }
    steps.set(action, { before: baseline, after: null });
    done(action);
    session.clearRedo();
    baseline = session.snapshot();
    onChange(false);
  };

  undoRedo.undo = () => {
    const action = undoRedo.doneActions[undoRedo.doneActions.length - 1];
    if (!action) return;
    const current = session.snapshot();
    undo();
    if (undoRedo.doneActions.includes(action)) return; // the grid refused the step
    const step = steps.get(action);
    if (step) {
      step.after = current;
      session.undoTo(step.before);
    }
    session.reconcile(rowCount());
    baseline = session.snapshot();
    onChange(true);
  };

  undoRedo.redo = () => {
    const action = undoRedo.undoneActions[undoRedo.undoneActions.length - 1];
    if (!action) return;
    redo();
    if (undoRedo.undoneActions.includes(action)) return;
    const step = steps.get(action);
    if (step?.after) session.redoTo(step.after);
    session.reconcile(rowCount());
    baseline = session.snapshot();
    onChange(true);
  };

  return {
    // After changes that no step records (the grid's own rows at creation).
    rebase() {
      baseline = session.snapshot();
    },
    detach() {
      Object.assign(undoRedo, own);
    },
  };
}
