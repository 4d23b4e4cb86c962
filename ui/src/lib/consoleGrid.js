// Settings of a console result grid. The grid works on its own copy of the answer: edits,
// sorts and moves made in it stay in that grid and never reach the console's state or the
// database.
export const RESULT_ROW_HEADER_WIDTH = 100;
export const RESULT_COLUMN_WIDTH = 150;

export function copyAnswer(answer) {
  return Array.isArray(answer) ? answer.map((row) => (Array.isArray(row) ? [...row] : [])) : [];
}

// The grid decides from the first row whether its data are rows of values or records; with no
// row at all it takes them for records and then refuses to add the one column that the minimum
// asks for, which would take the whole window down. An answer without rows is therefore given
// as one row without values, which shows the same single empty cell.
export function gridData(answer) {
  const rows = copyAnswer(answer);
  return rows.length === 0 ? [[]] : rows;
}

// `size`: the width and height of the grid's box in pixels. The grid scrolls its rows only
// inside a box whose size it is given as numbers: given "100%", it takes the full height of
// all its rows, and the box then cuts off every row below the first screen.
export function resultGridSettings(answer, size = {}) {
  const { width, height } = size;
  const sized = width > 0 && height > 0;
  return {
    data: gridData(answer),
    colHeaders: true,
    rowHeaders: true,
    rowHeaderWidth: RESULT_ROW_HEADER_WIDTH,
    colWidths: RESULT_COLUMN_WIDTH,
    // Sorting by a header click, with the library's own defaults spelled out: given as a bare
    // `true`, the plugin draws the whole grid a second time once it is built, only in case the
    // sort marks widen the headers, which the fixed column width rules out. That second pass
    // walks the height of every row again: a tenth of a second at 100,000 rows.
    columnSorting: { indicator: true, headerAction: true, sortEmptyCells: false },
    // Sorting would otherwise switch on the grid's watch of its data for changes made outside
    // it, which keeps a deep copy of the whole answer and compares it again on every key press
    // and click: seconds for a large answer. Nothing changes the grid's copy but the grid.
    observeChanges: false,
    contextMenu: true,
    fillHandle: true,
    filters: false,
    manualColumnResize: true,
    manualRowResize: true,
    manualColumnMove: true,
    manualRowMove: false,
    // An answer without rows still shows one empty cell.
    minCols: 1,
    minRows: 1,
    outsideClickDeselects: false,
    copyPaste: true,
    renderAllRows: false,
    search: false,
    trimRows: false,
    trimWhitespace: false,
    stretchH: 'none',
    wordWrap: false,
    autoColumnSize: false,
    autoWrapRow: false,
    autoWrapCol: false,
    width: sized ? width : '100%',
    height: sized ? height : '100%',
  };
}
