import { useEffect, useRef } from 'react';
import Handsontable from '../../grid/handsontable.js';
import { resultGridSettings } from '../../lib/consoleGrid.js';

// Box of one result grid: the window less the header, the tab strip and the result card's own
// header.
const boxStyle = {
  width: '100%',
  height: 'calc(100vh - 120px - 36px)',
  overflow: 'hidden',
  position: 'relative',
};

const boxSize = (box) => ({ width: box.clientWidth, height: box.clientHeight });

// Gives `grid` the size of `box` whenever the box takes another one (the window grew or
// shrank): the grid lays out its scrolling area and the rows it draws for the size it was
// given, and would otherwise keep the size the window had when it was built. The observer
// reports the size it starts with at once: that is the size the grid was just built with, and
// laying it out again would cost a whole pass over the rows of a large answer for nothing.
function followBoxSize(box, grid, builtFor) {
  if (typeof ResizeObserver === 'undefined') return () => {};
  let given = builtFor;
  const observer = new ResizeObserver(() => {
    const size = boxSize(box);
    if (size.width === given.width && size.height === given.height) return;
    given = size;
    grid.updateSettings(size);
  });
  observer.observe(box);
  return () => observer.disconnect();
}

// One console answer drawn as a grid. The grid is driven directly: it is built when the tab's
// content mounts, built anew whenever the answer changes, and destroyed when the content
// unmounts, so no grid outlives its tab.
export default function ResultGrid({ data }) {
  const box = useRef(null);
  const holder = useRef(null);

  useEffect(() => {
    // A grid that cannot be built must not take the console and its other answers with it.
    let grid = null;
    let size = null;
    try {
      size = boxSize(box.current);
      grid = new Handsontable(holder.current, resultGridSettings(data, size));
    } catch (error) {
      console.error('結果表示エラー:', error);
      return undefined;
    }
    const stopFollowing = followBoxSize(box.current, grid, size);
    return () => {
      stopFollowing();
      grid.destroy();
    };
  }, [data]);

  return (
    <div ref={box} style={boxStyle} data-testid="result-grid">
      <div ref={holder} style={{ width: '100%', height: '100%' }} />
    </div>
  );
}
