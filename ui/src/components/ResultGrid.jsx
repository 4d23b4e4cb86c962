import { useEffect, useRef } from 'react';
import Handsontable from 'handsontable';
import { resultGridSettings } from '../lib/consoleGrid.js';

// Box of one result grid: the window less the header, the tab strip and the result card's own
// header.
const boxStyle = {
  width: '100%',
  height: 'calc(100vh - 120px - 36px)',
  overflow: 'hidden',
  position: 'relative',
};

// One console answer drawn as a grid. The grid is driven directly: it is built when the tab's
// content mounts, built anew whenever the answer changes, and destroyed when the content
// unmounts, so no grid outlives its tab.
export default function ResultGrid({ data }) {
  const holder = useRef(null);

  useEffect(() => {
    const grid = new Handsontable(holder.current, resultGridSettings(data));
    return () => grid.destroy();
  }, [data]);

  return (
    <div style={boxStyle} data-testid="result-grid">
      <div ref={holder} style={{ width: '100%', height: '100%' }} />
    </div>
  );
}
