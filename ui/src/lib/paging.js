// Paging rules of the sheet toolbar. All offsets are 0-based counts of live rows; a page size
// of 0 means "every row", in which case the offset never leaves 0.

export const DEFAULT_PAGE_SIZE = 1000;
export const PAGE_SIZES = [100, 500, 1000, 5000, 10000, 50000, 0];

// Counts are shown with the Japanese locale's digit grouping (1234 -> "1,234"). One formatter
// serves every call: the grid labels every drawn row at every render, and a number's own
// toLocaleString sets up a new formatter each time, a hundred times slower.
const COUNT_FORMAT = new Intl.NumberFormat('ja-JP');

export function formatCount(n) {
  return COUNT_FORMAT.format(Number(n));
}

export function pageSizeLabel(size) {
  return size === 0 ? '全て' : `${formatCount(size)} 件`;
}

export function totalText(total) {
  return `全 ${formatCount(total)} 件`;
}

export function isPrevDisabled(offset) {
  return offset <= 0;
}

export function isNextDisabled(offset, size, total) {
  return offset >= total - size;
}

export function prevOffset(offset, size) {
  return Math.max(0, offset - size);
}

// The last page is always a full page ending at the last row, so "next" stops at
// total - size instead of running past the end.
export function nextOffset(offset, size, total) {
  if (size === 0) return offset;
  return Math.max(0, Math.min(offset + size, total - size));
}

export function lastOffset(offset, size, total) {
  if (size === 0) return offset;
  return Math.max(0, total - size);
}

// The rows the view shows beyond (or short of) the rows the page loaded: rows inserted in the
// grid and not yet applied count, removed ones no longer do. loadedRows is the page's count of
// stored rows; an empty page's one empty row is no row of the sheet.
export function shownDelta(rowCount, loadedRows = rowCount) {
  if (loadedRows === 0 && rowCount <= 1) return 0;
  return rowCount - loadedRows;
}

// rowCount is the grid's current number of rows (an empty page still shows one empty row);
// total the rows the pager steps through. The range counts the rows shown, those inserted in
// the view included: a page ends at its last shown row (a page that filters left short, or
// every row with size 0, ends there too), never past the total of rows shown, and never starts
// after its end. An empty sheet shows its one empty row as 1-1件.
export function rangeText(offset, size, total, rowCount, loadedRows = rowCount) {
  const shownTotal = total + shownDelta(rowCount, loadedRows);
  if (shownTotal <= 0 || rowCount <= 0) return '1-1件';
  const end = Math.max(1, Math.min(offset + rowCount, shownTotal));
  const start = Math.min(offset + 1, end);
  return `${formatCount(start)}-${formatCount(end)}件`;
}

// Row header label: the row's position among the live rows, or "[new]" for a row that exists
// only in the view (its entry is missing, 0, not a number or negative).
export function rowHeaderLabel(ordinal) {
  if (typeof ordinal !== 'number' || !(ordinal > 0)) return '[new]';
  return formatCount(ordinal);
}
