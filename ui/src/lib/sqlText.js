// SQL text built by the interface: names as double-quoted identifiers and texts as
// single-quoted literals, each with its quote character doubled, so no typed text can end the
// quoting early.

export function quoteIdent(name) {
  return `"${String(name).replaceAll('"', '""')}"`;
}

export function quoteLiteral(text) {
  return `'${String(text).replaceAll("'", "''")}'`;
}

export function cellText(value) {
  return value === null || value === undefined ? '' : String(value);
}
