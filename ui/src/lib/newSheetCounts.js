// Counts typed into the new-sheet dialog. A field holds the text as typed (it may be empty
// while the user types); the counts are read and their bounds checked when the user confirms.
// Only the leading sign and digits count ("12.9" is 12).
export const DEFAULT_COLUMNS = 5;
export const DEFAULT_RECORDS = 100;
export const COLUMN_BOUNDS = Object.freeze({ min: 1, max: 50 });
export const RECORD_BOUNDS = Object.freeze({ min: 1, max: 10000 });

// The count a text gives, or NaN when it gives none.
export function parseCount(text) {
  const match = /^\s*([+-]?\d+)/.exec(String(text ?? ''));
  if (!match) return Number.NaN;
  return Number.parseInt(match[1], 10);
}

// The hint beside a field, which becomes its error text when the count is out of bounds.
export function boundsHint({ min, max }) {
  return `${min.toLocaleString('ja-JP')}〜${max.toLocaleString('ja-JP')}の範囲で指定してください`;
}

export function countInBounds(count, { min, max }) {
  return Number.isInteger(count) && count >= min && count <= max;
}

export function countsAreValid(columns, records) {
  return countInBounds(columns, COLUMN_BOUNDS) && countInBounds(records, RECORD_BOUNDS);
}
