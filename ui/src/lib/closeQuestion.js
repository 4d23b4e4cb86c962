// Whether closing the main window must ask first: null when nothing would be lost, else the
// names of the sheets with edits not applied and of those whose applied changes live only in
// memory (not exported whole or saved since). In file mode applied changes are in the file.
export function closeQuestion(sheets, pendingTables, unsaved) {
  const unapplied = sheets.filter((sheet) => (pendingTables[sheet.table] ?? 0) > 0).map((sheet) => sheet.name);
  const lost = sheets.filter((sheet) => unsaved.has(sheet.table)).map((sheet) => sheet.name);
  if (unapplied.length === 0 && lost.length === 0) return null;
  return { unapplied, unsaved: lost };
}
