// A sheet still loading shows rows that the reloads of its loading replace, so its grid takes
// no edits until the sheet is complete (the view's note says so). The lock goes with the
// loading, not with the next page, so that an edit made as soon as the sheet is complete is
// taken.
import { useCallback, useEffect, useRef } from 'react';

// Answers lockWhileLoading(hot), called for each grid built for a page of the sheet.
export function useLoadingLock({ hotRef, sheet, sheetRef }) {
  // Whether the grid is read-only because its sheet was still loading when the page came.
  const lockedRef = useRef(false);
  useEffect(() => {
    const hot = hotRef.current;
    if (sheet.status === 'loading' || !lockedRef.current || !hot || hot.isDestroyed) return;
    lockedRef.current = false;
    hot.updateSettings({ readOnly: false });
  }, [sheet.status, hotRef]);

  return useCallback(
    (hot) => {
      lockedRef.current = sheetRef.current.status === 'loading';
      if (lockedRef.current) hot.updateSettings({ readOnly: true });
    },
    [sheetRef],
  );
}
