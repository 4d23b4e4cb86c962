import { useEffect, useRef } from 'react';
import Handsontable from './handsontable.js';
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
    // A grid that cannot be built must not take the console and its other answers with it.
    let grid = null;
    try {
      grid = new Handsontable(holder.current, resultGridSettings(data));
    } catch (error) {
      console.error('結果表示エラー:', error);
    }
    return () => grid?.destroy();
  }, [data]);

  return (
    <div style={boxStyle} data-testid="result-grid">
      <div ref={holder} style={{ width: '100%', height: '100%' }} />
    </div>
  );
}
