import { describe, expect, it } from 'vitest';
import { DEFAULT_EXPORT_CHOICES, ENCODINGS, LINE_ENDINGS, exportRecord } from '../src/lib/exportOptions.js';

describe('export record', () => {
  it('starts at UTF-8 with a BOM, every value quoted, CR LF and the whole sheet', () => {
    expect(exportRecord(DEFAULT_EXPORT_CHOICES)).toEqual({
      encoding: 'UTF-8',
      bom: true,
      quoteAll: true,
      lineEnding: '\\r\\n',
      all: true,
    });
  });

  it.each([
    ['UTF-8', true, true],
    ['UTF-8', false, false],
    ['Shift-JIS', true, false],
    ['EUC-JP', true, false],
  ])('%s with the switch %s sends bom %s', (encoding, bom, sent) => {
    expect(exportRecord({ ...DEFAULT_EXPORT_CHOICES, encoding, bom }).bom).toBe(sent);
  });

  it('sends the line endings as escape texts with real backslashes', () => {
    expect(LINE_ENDINGS.map((option) => option.value)).toEqual(['\\r\\n', '\\n', '\\r']);
    expect(LINE_ENDINGS.map((option) => option.value.length)).toEqual([4, 2, 2]);
    expect(LINE_ENDINGS.map((option) => option.label)).toEqual([
      'CRLF (\\r\\n) - Windows',
      'LF (\\n) - Unix/Linux',
      'CR (\\r) - Mac Classic',
    ]);
  });

  it('offers the three encodings with their shown texts', () => {
    expect(ENCODINGS).toEqual([
      { value: 'UTF-8', label: 'UTF-8 (推奨)' },
      { value: 'Shift-JIS', label: 'Shift_JIS' },
      { value: 'EUC-JP', label: 'EUC-JP' },
    ]);
  });

  it('carries exactly the five fields', () => {
    const record = exportRecord({ ...DEFAULT_EXPORT_CHOICES, extra: 1, all: false, quoteAll: false });
    expect(Object.keys(record)).toEqual(['encoding', 'bom', 'quoteAll', 'lineEnding', 'all']);
    expect(record.all).toBe(false);
    expect(record.quoteAll).toBe(false);
  });
});
