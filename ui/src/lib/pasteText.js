// The menu paste: clipboard text split into lines (LF or CR LF, empty lines dropped) and
// cells (TAB), written from one cell down and to the right.

export function splitClipboard(text) {
  return String(text ?? '')
    .split(/\r?\n/)
    .filter((line) => line !== '')
    .map((line) => line.split('\t'));
}

// The single-cell writes of a paste at (row, col); cells right of the last column are dropped,
// rows below the last row are left for the grid to add.
export function pasteWrites(lines, row, col, columnCount) {
  const writes = [];
  lines.forEach((values, i) => {
    values.forEach((value, j) => {
      if (col + j < columnCount) writes.push([row + i, col + j, value]);
    });
  });
  return writes;
}
