// Whether closing the main window must ask first: null when nothing would be lost, else what
// would be: the names of the sheets with edits not applied (or a cell editor holding text), of
// those whose applied or console changes live only in memory, of those with an export still
// being written, and whether a console statement still runs or wrote other tables in memory.
import { sheetLosses } from './unsavedWork.js';

const keyOf = (sheet) => sheet.key ?? sheet.table;

export function closeQuestion(sheets, work, { inFile = false } = {}) {
  const unapplied = [];
  const unsaved = [];
  const exporting = [];
  for (const sheet of sheets) {
    const losses = sheetLosses(work, keyOf(sheet), { inFile });
    if (!losses) continue;
    if (losses.pending > 0 || losses.editing) unapplied.push(sheet.name);
    if (losses.unsaved) unsaved.push(sheet.name);
    if (losses.exporting > 0) exporting.push(sheet.name);
  }
  // An export of a sheet closed since is still being written.
  const open = new Set(sheets.map(keyOf));
  if (work.exports.some((e) => !open.has(e.key))) exporting.push('');
  const consoleRunning = work.consoleRunning;
  const consoleOther = !inFile && work.other;
  if (unapplied.length === 0 && unsaved.length === 0 && exporting.length === 0 && !consoleRunning && !consoleOther) {
    return null;
  }
  return { unapplied, unsaved, exporting, consoleRunning, consoleOther };
}

// What closing one sheet's tab must ask about: its applied or console changes that live only in
// memory (edits not applied are asked about by the sheet's own view first). An export of the
// sheet that is running holds the connection until it is written, so the removal waits for it.
export function tabCloseQuestion(sheet, work, { inFile = false } = {}) {
  const losses = sheetLosses(work, keyOf(sheet), { inFile });
  if (!losses?.unsaved) return null;
  return {
    sheet: sheet.name,
    unapplied: [],
    unsaved: [sheet.name],
    exporting: [],
    consoleRunning: false,
    consoleOther: false,
  };
}
