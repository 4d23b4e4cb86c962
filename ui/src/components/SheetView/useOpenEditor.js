// Whether the grid's cell editor is open, holding text the user has not committed. The grid
// tells when an editor opens but not when it closes, so an open editor is looked at a few
// times a second until it has closed; onChange(open) hears of both.
import { useCallback, useEffect, useRef } from 'react';

const WATCH_MS = 250;

export function useOpenEditor(hotRef, onChange = () => {}) {
  const onChangeRef = useRef(onChange);
  onChangeRef.current = onChange;
  const openRef = useRef(false);
  const waitingRef = useRef([]);
  const timerRef = useRef(null);

  const isOpen = useCallback(() => {
    const hot = hotRef.current;
    return !!hot && !hot.isDestroyed && !!hot.getActiveEditor?.()?.isOpened?.();
  }, [hotRef]);

  const look = useCallback(() => {
    const open = isOpen();
    if (open !== openRef.current) {
      openRef.current = open;
      onChangeRef.current(open);
    }
    if (open) return;
    clearInterval(timerRef.current);
    timerRef.current = null;
    const waiting = waitingRef.current;
    waitingRef.current = [];
    for (const fn of waiting) fn();
  }, [isOpen]);

  // Called when the grid opens an editor (and by whenClosed).
  const watch = useCallback(() => {
    if (timerRef.current === null) timerRef.current = setInterval(look, WATCH_MS);
    look();
  }, [look]);

  // Runs `fn` once no editor is open: at once, or when the open one closes.
  const whenClosed = useCallback(
    (fn) => {
      if (!isOpen()) {
        fn();
        return;
      }
      waitingRef.current.push(fn);
      watch();
    },
    [isOpen, watch],
  );

  // A view that goes takes its editor with it: it holds no text any more.
  useEffect(
    () => () => {
      clearInterval(timerRef.current);
      timerRef.current = null;
      waitingRef.current = [];
      if (openRef.current) {
        openRef.current = false;
        onChangeRef.current(false);
      }
    },
    [],
  );

  return { isOpen, watch, whenClosed };
}
