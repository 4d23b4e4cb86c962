// What the user was doing when something failed, as one short Japanese sentence placed before
// the core's own text (which stays as it is: it names the line, the field or the file). One
// table for every failure the window reports, so that the same action always reads the same.
export const FAILURE_LEADS = Object.freeze({
  read: 'ファイルを読み込めませんでした。',
  create: '新しいシートを作成できませんでした。',
  export: 'CSVファイルを書き出せませんでした。',
  save: 'CSVファイルを保存できませんでした。',
  apply: '修正を反映できませんでした。',
  load: 'データを取得できませんでした。',
  storage: '保存先を切り替えられませんでした。',
  rename: 'テーブル名を変更できませんでした。',
  remove: 'シートを閉じられませんでした。',
  clipboard: 'クリップボードを読み込めませんでした。',
  paste: '貼り付けられなかった値があります。',
});

const GENERIC_LEAD = '処理に失敗しました。';

export function failureLead(action) {
  return FAILURE_LEADS[action] ?? GENERIC_LEAD;
}

// The core's text of a rejection or an "emit-error" payload, whatever shape it came in.
export function coreText(error) {
  if (error == null) return '';
  if (typeof error === 'string') return error;
  return String(error.message ?? error);
}

// The lead sentence and the core's text as one line, for places that show a single text.
export function failureText(action, error) {
  const text = coreText(error);
  return text ? `${failureLead(action)} ${text}` : failureLead(action);
}
