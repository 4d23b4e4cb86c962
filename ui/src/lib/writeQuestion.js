// What a quick save or an export tells once its file is written, by what the user chose when
// edits were pending: "none" (nothing was pending), "apply" (applied first, so the file holds
// them) or "stored" (the values stored, without the edits, which stay pending).
const LEADS = { save: 'CSVを保存しました', export: 'CSVを書き出しました' };

export function writtenNotice(kind, written) {
  const lead = LEADS[kind] ?? LEADS.export;
  if (written === 'stored') return `${lead}（反映していない変更は含まれていません）`;
  if (written === 'apply') return `${lead}（反映した変更を含みます）`;
  // An export without pending edits ends with its toast alone, as it always has.
  return kind === 'save' ? lead : null;
}
