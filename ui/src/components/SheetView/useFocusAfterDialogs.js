// Where the keys go when the view's dialogs close.
import { useEffect, useRef } from 'react';

// A dialog gives the focus back to the button that opened it once it has faded out. When the
// grid had the keys before it opened, it gets them back instead: the focus that the dialog
// hands to a toolbar button is let go again, for as long as the fade may take.
export function useFocusAfterDialogs(anyDialog, hotRef) {
  const gridHadKeysRef = useRef(false);
  useEffect(() => {
    const hot = hotRef.current;
    if (anyDialog) {
      gridHadKeysRef.current = gridHadKeysRef.current || (!!hot && !hot.isDestroyed && hot.isListening());
      return undefined;
    }
    if (!gridHadKeysRef.current) return undefined;
    gridHadKeysRef.current = false;
    const onFocus = (event) => {
      if (event.target.closest?.('.sheet-toolbar')) setTimeout(() => event.target.blur(), 0);
    };
    document.addEventListener('focusin', onFocus, true);
    const timer = setTimeout(() => document.removeEventListener('focusin', onFocus, true), 1500);
    return () => {
      clearTimeout(timer);
      document.removeEventListener('focusin', onFocus, true);
    };
  }, [anyDialog, hotRef]);
}
