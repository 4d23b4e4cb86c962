// Settings of a console result grid. The grid works on its own copy of the answer: edits,
// sorts and moves made in it stay in that grid and never reach the console's state or the
// database.
export const RESULT_ROW_HEADER_WIDTH = 100;
export const RESULT_COLUMN_WIDTH = 150;

export function copyAnswer(answer) {
  return Array.isArray(answer) ? answer.map((row) => (Array.isArray(row) ? [...row] : [])) : [];
}

export function resultGridSettings(answer) {
  return {
    data: copyAnswer(answer),
    colHeaders: true,
    rowHeaders: true,
    rowHeaderWidth: RESULT_ROW_HEADER_WIDTH,
    colWidths: RESULT_COLUMN_WIDTH,
    columnSorting: true,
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
    width: '100%',
    height: '100%',
  };
}
