// The search state of the sheet view: the matches of the last search in the shown page and
// the current one. The grid's cell hook asks isHighlighted for every cell it draws, by its
// physical row and column, while the page is searched and cells are selected as shown (after a
// column drag the two differ), so matches are kept by physical place and mapped at each use.
import { useCallback, useMemo, useRef, useState } from 'react';
import { findMatches, matchKeys, stepMatch } from '../../lib/search.js';

function toPhysical(hot, found) {
  return found.map(({ row, col }) => ({ row: hot.toPhysicalRow(row), col: hot.toPhysicalColumn(col) }));
}

// The selection scrolls the match into view; the grid then moves the focus to its own fields
// (at once, and its editor's field again a moment later), which is taken back each time, so
// that Enter and Escape stay the search field's.
const FOCUS_GUARD_MS = 300;

function selectMatch(hot, match) {
  const focused = document.activeElement;
  const keep = focused && focused !== document.body && focused.isConnected;
  let stop = () => {};
  if (keep) {
    const onFocus = (event) => {
      const taken = event.target;
      if (
        taken !== focused &&
        (taken.id === 'HandsontableCopyPaste' || taken.classList?.contains('handsontableInput'))
      ) {
        focused.focus();
      }
    };
    document.addEventListener('focusin', onFocus, true);
    const timer = setTimeout(() => document.removeEventListener('focusin', onFocus, true), FOCUS_GUARD_MS);
    stop = () => {
      clearTimeout(timer);
      document.removeEventListener('focusin', onFocus, true);
    };
  }
  try {
    hot.selectCell(hot.toVisualRow(match.row), hot.toVisualColumn(match.col), undefined, undefined, true, false);
  } catch (error) {
    stop();
    throw error;
  }
  if (keep && document.activeElement !== focused) focused.focus();
}

export function useSearch(hotRef) {
  const [matches, setMatches] = useState([]);
  const [current, setCurrent] = useState(0);
  const keysRef = useRef(new Set());
  const stateRef = useRef({ matches, current });
  stateRef.current = { matches, current };

  const isHighlighted = useCallback((row, col) => keysRef.current.has(`${row}:${col}`), []);

  const show = useCallback(
    (found, index) => {
      keysRef.current = matchKeys(found);
      setMatches(found);
      setCurrent(index);
      const hot = hotRef.current;
      if (!hot) return;
      // The selection scrolls the match into view, while the keys stay with the search field.
      if (found.length > 0) selectMatch(hot, found[index]);
      hot.render();
    },
    [hotRef],
  );

  const search = useCallback(
    (text) => {
      const hot = hotRef.current;
      show(hot ? toPhysical(hot, findMatches(hot.getData(), text)) : [], 0);
    },
    [hotRef, show],
  );

  const step = useCallback(
    (direction) => {
      const { matches: found, current: at } = stateRef.current;
      if (found.length === 0) return;
      const next = stepMatch(at, found.length, direction);
      setCurrent(next);
      if (hotRef.current) selectMatch(hotRef.current, found[next]);
    },
    [hotRef],
  );

  const clear = useCallback(() => show([], 0), [show]);

  return useMemo(
    () => ({
      matches,
      matchCount: matches.length,
      currentMatch: matches.length > 0 ? current + 1 : 0,
      isHighlighted,
      search,
      next: () => step(1),
      prev: () => step(-1),
      clear,
    }),
    [matches, current, isHighlighted, search, step, clear],
  );
}
