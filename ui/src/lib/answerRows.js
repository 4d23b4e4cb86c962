// A console answer read from its JSON text as far as it is looked at. Parsing the whole text
// of a large answer (100,000 rows of 33 texts: 3.3 million strings, 20 to 30 MB) takes the
// page seconds, and the grid shows a screen of it; finding where each row starts and ends
// takes a twentieth of that. So the rows are found in one pass over the text, and each row is
// parsed the first time anything reads it (the grid drawing it, a sort, a copy).
//
// The value given is the one JSON.parse would give: an array of rows, or an object whose
// `rows` member is one. A text of another shape is parsed whole.

const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;
const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;

const isBlank = (code) => code === 0x20 || code === 0x0a || code === 0x0d || code === 0x09;

function skipBlanks(text, at) {
  while (at < text.length && isBlank(text.charCodeAt(at))) at++;
  return at;
}

// The index just past the array that opens at `at`, or -1 when the text is not a well-formed
// run of brackets and strings there. Texts other than strings (numbers, null, true) hold no
// bracket or quote, so they need no look of their own: JSON.parse checks them with the row.
function arrayEnd(text, at) {
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code === QUOTE) {
      for (i++; i < text.length; i++) {
        const inner = text.charCodeAt(i);
        if (inner === BACKSLASH) i++;
        else if (inner === QUOTE) break;
      }
      if (i >= text.length) return -1;
    } else if (code === OPEN_BRACKET) {
      depth++;
    } else if (code === CLOSE_BRACKET) {
      depth--;
      if (depth === 0) return i + 1;
      if (depth < 0) return -1;
    }
  }
  return -1;
}

// One row, parsed when first read. The row is an array (Array.isArray holds, and spreading,
// indexing and `length` work as on any array); it fills itself from its text before any look
// at it, so that every answer the proxy gives is the filled array's own.
function lazyRow(text, start, end) {
  const values = [];
  let filled = false;
  const fill = () => {
    if (filled) return;
    filled = true;
    let parsed;
    try {
      parsed = JSON.parse(text.slice(start, end));
    } catch (error) {
      console.error('結果の行を読めません:', error);
      parsed = [];
    }
    if (Array.isArray(parsed)) for (let i = 0; i < parsed.length; i++) values.push(parsed[i]);
  };
  const handler = {};
  for (const trap of ['get', 'set', 'has', 'ownKeys', 'getOwnPropertyDescriptor', 'defineProperty', 'deleteProperty']) {
    handler[trap] = (...args) => {
      fill();
      return Reflect[trap](...args);
    };
  }
  return new Proxy(values, handler);
}

// The rows of the array of arrays that opens at `at`, and the index just past it; null when the
// text there is not such an array.
function lazyRows(text, at) {
  const rows = [];
  let i = skipBlanks(text, at + 1);
  if (text.charCodeAt(i) === CLOSE_BRACKET) return { rows, end: i + 1 };
  for (;;) {
    if (text.charCodeAt(i) !== OPEN_BRACKET) return null;
    const end = arrayEnd(text, i);
    if (end < 0) return null;
    rows.push(lazyRow(text, i, end));
    i = skipBlanks(text, end);
    const code = text.charCodeAt(i);
    if (code === CLOSE_BRACKET) return { rows, end: i + 1 };
    if (code !== COMMA) return null;
    i = skipBlanks(text, i + 1);
  }
}

const ROWS_MEMBER = '{"rows":';

export function parseAnswerText(text) {
  if (typeof text !== 'string') return JSON.parse(text);
  if (text.charCodeAt(0) === OPEN_BRACKET) {
    const found = lazyRows(text, 0);
    if (found && skipBlanks(text, found.end) === text.length) return found.rows;
  } else if (text.startsWith(ROWS_MEMBER) && text.charCodeAt(ROWS_MEMBER.length) === OPEN_BRACKET) {
    const found = lazyRows(text, ROWS_MEMBER.length);
    if (found) {
      // The other members are small: the object is parsed with an empty list in the rows' place.
      const rest = JSON.parse(`${ROWS_MEMBER}[]${text.slice(found.end)}`);
      rest.rows = found.rows;
      return rest;
    }
  }
  return JSON.parse(text);
}
