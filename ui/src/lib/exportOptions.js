// The export dialog's choices as sent with invoke_export. Line endings are escape texts with
// real backslashes; the native side turns them into control characters.
export const ENCODINGS = [
  { value: 'UTF-8', label: 'UTF-8 (推奨)' },
  { value: 'Shift-JIS', label: 'Shift_JIS' },
  { value: 'EUC-JP', label: 'EUC-JP' },
];

export const LINE_ENDINGS = [
  { value: '\\r\\n', label: 'CRLF (\\r\\n) - Windows' },
  { value: '\\n', label: 'LF (\\n) - Unix/Linux' },
  { value: '\\r', label: 'CR (\\r) - Mac Classic' },
];

export const DEFAULT_EXPORT_CHOICES = Object.freeze({
  encoding: 'UTF-8',
  bom: true,
  quoteAll: true,
  lineEnding: '\\r\\n',
  all: true,
});

// The switch keeps its position while another encoding is chosen, but only UTF-8 files get
// a byte-order mark.
export function exportRecord(choices) {
  return {
    encoding: choices.encoding,
    bom: choices.encoding === 'UTF-8' ? Boolean(choices.bom) : false,
    quoteAll: Boolean(choices.quoteAll),
    lineEnding: choices.lineEnding,
    all: Boolean(choices.all),
  };
}
