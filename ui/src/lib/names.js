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
  if (/^sqlite_/i.test(name))
    return `「${name}」は SQLite が予約している名前（sqlite_ で始まる名前）のため使えません。`;
  return null;
}

function splitExtension(name) {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? { stem: name, extension: '' } : { stem: name.slice(0, dot), extension: name.slice(dot) };
}

function commonPrefixLength(a, b) {
  let n = 0;
  while (n < a.length && n < b.length && a[n] === b[n]) n += 1;
  return n;
}

const WORD = /[\p{L}\p{N}]/u;

// The label of a long name that shows the part of its stem from `at` (where it first differs
// from a name whose label would be the same), with "..." for what is left out.
function labelAround(name, at, max) {
  const { stem, extension } = splitExtension(name);
  // The whole word the difference falls in: "...01-report" rather than "...1-report".
  let start = Math.min(at, stem.length);
  while (
    start > 0 &&
    start > at - (max - 7 - extension.length) &&
    WORD.test(stem[start - 1]) &&
    WORD.test(stem[start] ?? '')
  ) {
    start -= 1;
  }
  const tailRoom = max - 3 - extension.length;
  if (stem.length - start <= tailRoom) return `...${stem.slice(Math.max(0, stem.length - tailRoom))}${extension}`;
  const room = Math.max(1, max - 6 - extension.length);
  return `...${stem.slice(start, start + room)}...${extension}`;
}

// The tab labels of a list of names: each is shortenName of its name, except where long names
// would read the same (files named alike, "sheet-number-01-….csv" and "sheet-number-02-….csv"):
// those show the part of the name where it differs from the others instead of its start.
export function tabLabels(names, max = 16) {
  const labels = names.map((name) => shortenName(name, max));
  return names.map((name, k) => {
    const alike = names.filter((other, j) => j !== k && labels[j] === labels[k] && other !== name);
    if (name.length <= max || alike.length === 0) return labels[k];
    const { stem } = splitExtension(name);
    const at = Math.max(...alike.map((other) => commonPrefixLength(stem, splitExtension(other).stem)));
    return labelAround(name, at, max);
  });
}
