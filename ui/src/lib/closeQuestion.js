// Whether closing the main window must ask first: null when nothing would be lost, else the
// names of the sheets with edits not applied and of those whose applied changes live only in
// memory (not exported whole or saved since). In file mode applied changes are in the file.
export function closeQuestion(files, pendingTables, unsaved) {
  const unapplied = files.filter((file) => (pendingTables[file.table] ?? 0) > 0).map((file) => file.name);
  const lost = files.filter((file) => unsaved.has(file.table)).map((file) => file.name);
  if (unapplied.length === 0 && lost.length === 0) return null;
  return { unapplied, unsaved: lost };
}
