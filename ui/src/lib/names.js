// Names shown for sheets: the file name of a path, the short label of a tab, the name of a
// created sheet and the file name a quick save proposes.

// Paths come from the dialog, from a drop and from the command line, with either separator.
export function fileNameFromPath(path) {
  const normal = String(path).replace(/\\/g, '/');
  const slash = normal.lastIndexOf('/');
  return slash < 0 ? normal : normal.slice(slash + 1);
}

// Lengths are UTF-16 code units (the script's string length), so the label may split a
// surrogate pair exactly as the tab strip always has.
export function shortenName(name, max = 16) {
  if (name.length <= max) return name;
  const dot = name.lastIndexOf('.');
  const extension = dot < 0 ? '' : name.slice(dot);
  const stem = dot < 0 ? name : name.slice(0, dot);
  const keep = max - extension.length - 3;
  return (keep > 0 ? stem.slice(0, keep) : '') + '...' + extension;
}

export function createdSheetName(columns, records) {
  return `新しいシート (${columns}列×${records}行)`;
}

// Compared as is: "data.CSV" gets ".csv" appended.
export function quickSaveFileName(name) {
  return name.endsWith('.csv') ? name : `${name}.csv`;
}

// Why a text cannot be a sheet's table name, or null when it can: SQLite keeps every name that
// starts with "sqlite_" for itself, whatever the case of its letters.
export function tableNameProblem(name) {
  if (String(name).trim() === '') return 'テーブル名が空です。名前を入力してください。';
  if (/^sqlite_/i.test(name)) return `「${name}」は SQLite が予約している名前（sqlite_ で始まる名前）のため使えません。`;
  return null;
}
