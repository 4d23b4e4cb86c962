// The number and the date that the import stores beside a cell's text, computed here by the
// same rules for every text the grid writes (an edit, a paste, a fill, a row the grid adds), so
// that a sort or filter by number or date sees what the cell shows, whether the cell came from
// the file or from the grid. The rules are the import's, character for character: see
// src/invoke/import/typing.cpp, whose cases the tests share.

// An optional minus sign, ASCII digits, and an optional point followed by ASCII digits: the
// whole untrimmed text, no plus sign, exponent, separator or blank.
const NUMBER = /^-?[0-9]+(\.[0-9]+)?$/;

// The number of the text, or null. The script reads a decimal text as the nearest double, as
// the import does; beyond the double range that is an infinity, below it a zero.
export function importNumber(text) {
  return NUMBER.test(text) ? Number(text) : null;
}

// The characters of the Unicode White_Space property, which the import trims before it reads a
// date.
const WHITE_SPACE =
  '\u0009\u000a\u000b\u000c\u000d\u0020\u0085\u00a0\u1680\u2000\u2001\u2002\u2003\u2004' +
  '\u2005\u2006\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000';

export function trimWhiteSpace(text) {
  let begin = 0;
  let end = text.length;
  while (begin < end && WHITE_SPACE.includes(text[begin])) begin += 1;
  while (end > begin && WHITE_SPACE.includes(text[end - 1])) end -= 1;
  return text.slice(begin, end);
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" after trimming, the whole text: a four-digit year, the
// other fields of one or two digits.
const DATE = /^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})(?: ([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2}))?$/;

function isLeap(year) {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

const DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

function daysInMonth(year, month) {
  return month === 2 && isLeap(year) ? 29 : DAYS[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
function daysFromCivil(year, month, day) {
  const y = year - (month <= 2 ? 1 : 0);
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const mp = (month + 9) % 12;
  const doy = Math.floor((153 * mp + 2) / 5) + day - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

// The seconds since 1970-01-01 00:00:00 (no time zone) of the date the text reads as, or null.
// The date must exist; a second of 60 counts as 59.
export function importDate(text) {
  const match = DATE.exec(trimWhiteSpace(text));
  if (!match) return null;
  const [year, month, day, hour, minute, second] = match.slice(1).map((f) => (f === undefined ? 0 : Number(f)));
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  if (hour > 23 || minute > 59 || second > 60) return null;
  return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + Math.min(second, 59);
}

// SQL literals of the two companions. An infinity has no literal of its own; SQLite reads a
// decimal beyond the double range as one.
export function numberLiteral(text) {
  const n = importNumber(text);
  if (n === null) return 'NULL';
  if (n === Infinity) return '9e999';
  if (n === -Infinity) return '-9e999';
  return String(n);
}

export function dateLiteral(text) {
  const seconds = importDate(text);
  return seconds === null ? 'NULL' : String(seconds);
}
