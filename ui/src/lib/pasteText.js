// Text from the clipboard as the cells it was copied from. Spreadsheet programs put a block of
// cells on the clipboard as lines of TAB-separated cells, and quote a cell that holds a TAB, a
// line break or a quote character: "a<TAB>b" is one cell, a doubled quote inside it one quote.
// Both pastes (the menu's and the keyboard's) read the text this way.

function isLineBreak(c) {
  return c === '\n' || c === '\r';
}

// The cell that starts at `at`: [text, index after it]. A quote opens a quoted cell only at the
// cell's start; one that is never closed is an ordinary character, and so is the text between
// a closing quote and the next TAB or line break.
function readCell(text, at) {
  if (text[at] === '"') {
    let value = '';
    let i = at + 1;
    while (i < text.length) {
      if (text[i] !== '"') {
        value += text[i];
        i += 1;
      } else if (text[i + 1] === '"') {
        value += '"';
        i += 2;
      } else {
        let end = i + 1;
        while (end < text.length && text[end] !== '\t' && !isLineBreak(text[end])) end += 1;
        return [value + text.slice(i + 1, end), end];
      }
    }
  }
  let end = at;
  while (end < text.length && text[end] !== '\t' && !isLineBreak(text[end])) end += 1;
  return [text.slice(at, end), end];
}

// Rows of cell texts. Lines end at LF, CR LF or CR; the line break after the last line makes no
// row of its own, while an empty line within the text is a row of one empty cell (a copied
// empty cell). Rows keep the lengths they have.
export function parseClipboardText(text) {
  const s = String(text ?? '');
  const rows = [];
  let row = [];
  let i = 0;
  while (i < s.length) {
    const [cell, end] = readCell(s, i);
    row.push(cell);
    i = end;
    if (s[i] === '\t') {
      i += 1;
      if (i === s.length) row.push('');
      continue;
    }
    if (isLineBreak(s[i])) i += s[i] === '\r' && s[i + 1] === '\n' ? 2 : 1;
    rows.push(row);
    row = [];
  }
  if (row.length > 0) rows.push(row);
  return rows;
}

// The single-cell writes of a menu paste at (row, col); cells right of the last column are
// dropped, rows below the last row are left for the grid to add.
export function pasteWrites(lines, row, col, columnCount) {
  const writes = [];
  lines.forEach((values, i) => {
    values.forEach((value, j) => {
      if (col + j < columnCount) writes.push([row + i, col + j, value]);
    });
  });
  return writes;
}

// The block a keyboard paste writes at column `col` of a grid of `columnCount` columns: as
// wide as its widest row (a short row's missing cells are empty, as they were where it was
// copied), and cut at the grid's last column, since the grid grows no columns that the sheet
// does not have. Answers the block and the number of values (not empty) left out.
export function pasteBlock(rows, col, columnCount) {
  const room = Math.max(0, columnCount - col);
  const width = Math.min(room, Math.max(0, ...rows.map((r) => r.length)));
  let dropped = 0;
  const block = rows.map((r) => {
    dropped += r.slice(width).filter((value) => value !== '').length;
    return Array.from({ length: width }, (_, k) => (k < r.length ? r[k] : ''));
  });
  return { block, dropped };
}
