// SQL text built by the interface: names as double-quoted identifiers and texts as
// single-quoted literals, each with its quote character doubled, so no typed text can end the
// quoting early.

export function quoteIdent(name) {
  return `"${String(name).replaceAll('"', '""')}"`;
}

export function quoteLiteral(text) {
  return `'${String(text).replaceAll("'", "''")}'`;
}

// The number of a cell is what parseFloat reads from the start of its text ("12abc" is 12),
// when finite; the script's own number text is the shortest one that reads back the same.
export function numberOfCell(text) {
  const n = Number.parseFloat(text);
  return Number.isFinite(n) ? String(n) : 'NULL';
}

export function cellText(value) {
  return value === null || value === undefined ? '' : String(value);
}
