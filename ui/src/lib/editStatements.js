// Statement texts for the edits of the sheet grid. Each statement ends with a semicolon and is
// run by the native side exactly as written.
import { dateLiteral, numberLiteral } from './cellTyping.js';
import { cellText, quoteIdent, quoteLiteral } from './sqlText.js';
import { dateColumn, realColumn } from './typedColumns.js';

// Every written column's text first, then its number, then its date, each typed by the
// import's rules, so that a written cell sorts and filters as the same text read from a file.
export function rowAssignments(origins, cells) {
  const texts = origins.map((o, k) => `${quoteIdent(o)} = ${quoteLiteral(cellText(cells[k]))}`);
  const numbers = origins.map((o, k) => `${quoteIdent(realColumn(o))} = ${numberLiteral(cellText(cells[k]))}`);
  const dates = origins.map((o, k) => `${quoteIdent(dateColumn(o))} = ${dateLiteral(cellText(cells[k]))}`);
  return [...texts, ...numbers, ...dates].join(', ');
}

// A row that exists only in the view is reached through its ordinal; picking the newest live
// row with that ordinal keeps an older row that happens to share the value untouched.
export function newRowTarget(table, ordinal) {
  const t = quoteIdent(table);
  return (
    `${quoteIdent('id')} = (SELECT ${quoteIdent('id')} FROM ${t} WHERE ${quoteIdent('ordinal')} = ${String(ordinal)}` +
    ` AND ${quoteIdent('deleted_at')} IS NULL ORDER BY ${quoteIdent('id')} DESC LIMIT 1)`
  );
}

export function idTarget(id) {
  return `${quoteIdent('id')} = ${String(id)}`;
}

export function updateStatement(table, origins, cells, target) {
  return `UPDATE ${quoteIdent(table)} SET ${rowAssignments(origins, cells)} WHERE ${target};`;
}

export function insertOrdinalStatement(table, ordinal) {
  return `INSERT INTO ${quoteIdent(table)} (${quoteIdent('ordinal')}) VALUES (${String(ordinal)});`;
}

export function softDeleteStatement(table, seconds, target) {
  return `UPDATE ${quoteIdent(table)} SET ${quoteIdent('deleted_at')} = ${String(seconds)} WHERE ${target};`;
}
