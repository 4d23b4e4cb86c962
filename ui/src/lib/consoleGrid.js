// Settings of a console result grid. The grid works on its own copy of the answer: edits,
// sorts and moves made in it stay in that grid and never reach the console's state or the
// database.
export const RESULT_ROW_HEADER_WIDTH = 100;
export const RESULT_COLUMN_WIDTH = 150;

// The grid's list of rows: a list of its own, holding the answer's rows themselves until the
// grid changes one (see `ownRows`); a row that is not a list stands as a row without values.
export function copyAnswer(answer) {
  return Array.isArray(answer) ? answer.map((row) => (Array.isArray(row) ? row : [])) : [];
}

// The grid decides from the first row whether its data are rows of values or records; with no
// row at all it takes them for records and then refuses to add the one column that the minimum
// asks for, which would take the whole window down. An answer without rows is therefore given
// as one row without values, which shows the same single empty cell.
export function gridData(answer) {
  const rows = copyAnswer(answer);
  return rows.length === 0 ? [[]] : rows;
}

// Copying every row of the answer before the grid is built costs a tenth of a second at
// 100,000 rows, for the few rows that a user may ever change. Each row is copied instead just
// before the grid first changes it: a cell edit, a paste, a fill or an undo announces its
// changes first, and adding or removing columns reaches into every row, so all rows are taken
// then. Sorting and moving change only the grid's own order, never the rows.
function ownRows(rows) {
  const owned = new WeakSet();
  const own = (index) => {
    const row = rows[index];
    if (Array.isArray(row) && !owned.has(row)) {
      const copy = [...row];
      owned.add(copy);
      rows[index] = copy;
    }
  };
  const ownAll = () => {
    for (let i = 0; i < rows.length; i++) own(i);
  };
  return {
    // `this` is the grid; a change names its row as shown, which sorting may have moved.
    beforeChange(changes) {
      for (const change of changes) if (change) own(this.toPhysicalRow(change[0]));
    },
    beforeCreateCol: ownAll,
    beforeRemoveCol: ownAll,
  };
}

// `size`: the width and height of the grid's box in pixels. The grid scrolls its rows only
// inside a box whose size it is given as numbers: given "100%", it takes the full height of
// all its rows, and the box then cuts off every row below the first screen.
export function resultGridSettings(answer, size = {}) {
  const { width, height } = size;
  const sized = width > 0 && height > 0;
  const data = gridData(answer);
  const rowless = !Array.isArray(answer) || answer.length === 0;
  return {
    data,
    ...ownRows(data),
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
    // An answer without rows still shows one empty cell. Only then: with a minimum of columns
    // the grid counts its empty columns at the end, reading the last value of every row, and
    // so parses every row of a large answer before the first is drawn.
    minCols: rowless ? 1 : 0,
    minRows: rowless ? 1 : 0,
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
