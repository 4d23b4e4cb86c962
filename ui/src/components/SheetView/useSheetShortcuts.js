// The sheet view's window-wide keys (Ctrl+F and Escape for the search bar), and its grid drawn
// anew when the window or the view's visibility changes. The tabs view may keep a view mounted
// but hidden (`isActive` false): such a view takes no keys and draws nothing.
import { useEffect, useRef } from 'react';
import { isCloseSearchKey, isSearchKey } from '../../lib/shortcuts.js';

export function useSheetShortcuts({ hotRef, isActive, showSearch, setShowSearch, search }) {
  const activeRef = useRef(isActive);
  activeRef.current = isActive;
  const searchShownRef = useRef(false);
  searchShownRef.current = showSearch;

  // A hidden view's grid takes no keys; shown again, it is drawn at the size of the window.
  useEffect(() => {
    const hot = hotRef.current;
    if (!hot || hot.isDestroyed) return undefined;
    if (!isActive) {
      hot.unlisten();
      return undefined;
    }
    const frame = requestAnimationFrame(() => hotRef.current?.render());
    return () => cancelAnimationFrame(frame);
  }, [isActive, hotRef]);

  useEffect(() => {
    const onResize = () => {
      if (activeRef.current) hotRef.current?.render();
    };
    const onKey = (event) => {
      if (!activeRef.current) return;
      if (isSearchKey(event)) {
        event.preventDefault();
        setShowSearch((shown) => !shown);
      } else if (isCloseSearchKey(event) && searchShownRef.current && !document.querySelector('.modal.show')) {
        event.preventDefault();
        setShowSearch(false);
        search.clear();
      }
    };
    window.addEventListener('resize', onResize);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('resize', onResize);
      window.removeEventListener('keydown', onKey);
    };
  }, [search, hotRef, setShowSearch]);
}
