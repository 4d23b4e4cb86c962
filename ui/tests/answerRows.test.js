// The console's answers read from their text: the same values as parsing the whole text, with
// each row parsed only when something reads it.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseAnswerText } from '../src/lib/answerRows.js';
import { copyAnswer } from '../src/lib/consoleGrid.js';

const plain = (value) => JSON.parse(JSON.stringify(value));

describe('parseAnswerText', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['no rows', '[]'],
    ['no rows, blanks', ' [ ] '],
    ['plain rows', '[["1","a"],["2","b"]]'],
    ['brackets, quotes and escapes inside texts', String.raw`[["[","]"],["a\"],[b","\\"],["\u005d","x\\\"y"]]`],
    ['other values in a row', '[[1,null,true,"x"],[2.5,false,[3,["4"]],{"k":"]"}]]'],
    ['Japanese and other planes', '[["東京","😀"],["ｶﾌﾞｼｷ","\u00e9"]]'],
    ['blanks between rows', '[ ["1"] ,\n["2"]\r\n]'],
    ['rows with other members', '{"rows":[["1"],["2"]],"changedTables":["T1","T2"]}'],
    ['an object of another shape', '{"total":3,"rows":[["1"]]}'],
    ['a value that is not rows', '[1,2,3]'],
    ['null', 'null'],
  ])('gives what parsing the whole text gives: %s', (_name, text) => {
    expect(plain(parseAnswerText(text))).toEqual(JSON.parse(text));
  });

  it.each([
    ['a row cut off', '[["1"],["2"'],
    ['a text cut off', '[["1"],["2]]'],
    ['something after the rows', '[["1"]] x'],
    ['a missing comma', '[["1"]["2"]]'],
    ['rows member cut off', '{"rows":[["1"]'],
  ])('rejects a malformed text as parsing it whole does: %s', (_name, text) => {
    expect(() => JSON.parse(text)).toThrow();
    expect(() => parseAnswerText(text)).toThrow();
  });

  it('parses no row until it is read, and each row once', () => {
    const text = JSON.stringify(Array.from({ length: 1000 }, (_, i) => [String(i), `name ${i}`]));
    const parse = vi.spyOn(JSON, 'parse');
    const rows = parseAnswerText(text);
    expect(rows).toHaveLength(1000);
    expect(parse).not.toHaveBeenCalled();
    expect(Array.isArray(rows[10])).toBe(true);
    expect(parse).not.toHaveBeenCalled();
    expect(rows[10][1]).toBe('name 10');
    expect(rows[10].length).toBe(2);
    expect([...rows[10]]).toEqual(['10', 'name 10']);
    expect(parse).toHaveBeenCalledTimes(1);
  });

  it('lets the grid take its own copy of the rows without parsing them', () => {
    const text = JSON.stringify(Array.from({ length: 100 }, (_, i) => [String(i)]));
    const rows = parseAnswerText(text);
    const parse = vi.spyOn(JSON, 'parse');
    const copy = copyAnswer(rows);
    expect(copy).toHaveLength(100);
    expect(parse).not.toHaveBeenCalled();
    // A row the grid changes is copied first, so the answer keeps its value.
    copy[3] = [...copy[3]];
    copy[3][0] = 'changed';
    expect(rows[3][0]).toBe('3');
  });
});
