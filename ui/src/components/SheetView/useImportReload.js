// Any import's first rows reload the shown page, unless that would drop edits not applied; an
// open cell editor is waited for, and the reload is made only if its text was not taken into
// the pending list.
import { useRef } from 'react';
import { useEvent } from '../../hooks/useEvent.js';

// hasPending(): edits not applied yet; whenEditorClosed(fn) runs fn once no editor is open.
export function useImportReload({ loaderRef, hasPending, whenEditorClosed }) {
  const waitingRef = useRef(false);
  useEvent('emit-first', () => {
    if (hasPending() || waitingRef.current) return;
    waitingRef.current = true;
    whenEditorClosed(() => {
      waitingRef.current = false;
      if (!hasPending()) loaderRef.current?.loadPage();
    });
  });
}
