// The values of the selected cells for the status bar: every range, row by row, whatever the
// direction in which it was dragged.
export function selectionValues(ranges, cellAt) {
  const values = [];
  for (const [r1, c1, r2, c2] of ranges) {
    const [top, bottom] = [Math.min(r1, r2), Math.max(r1, r2)];
    const [left, right] = [Math.min(c1, c2), Math.max(c1, c2)];
    for (let r = Math.max(0, top); r <= bottom; r += 1) {
      for (let c = Math.max(0, left); c <= right; c += 1) values.push(cellAt(r, c));
    }
  }
  return values;
}

// The noted selection is restored only when every range lies within the new page.
export function rangesFit(ranges, rowCount, colCount) {
  return (
    ranges.length > 0 &&
    ranges.every((range) => range.every((v, i) => v >= 0 && v < (i % 2 === 0 ? rowCount : colCount)))
  );
}
