// Counts typed into the new-sheet dialog. Only the leading sign and digits count; a text that
// gives no number, or 0, becomes 1; a negative number stays so that the dialog can refuse it.
export const DEFAULT_COLUMNS = 5;
export const DEFAULT_RECORDS = 100;

export function parseCount(text) {
  const match = /^\s*([+-]?\d+)/.exec(String(text ?? ''));
  if (!match) return 1;
  const value = Number.parseInt(match[1], 10);
  return value === 0 ? 1 : value;
}

export function countsAreValid(columns, records) {
  return columns >= 1 && records >= 1;
}
