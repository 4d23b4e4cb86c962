// Search over the loaded page as shown (unapplied edits included): a cell matches once when
// its lower-cased text contains the lower-cased search text, blanks included.

export function findMatches(rows, text) {
  if (!text || text.trim() === '') return [];
  const needle = text.toLowerCase();
  const matches = [];
  rows.forEach((cells, row) => {
    (cells ?? []).forEach((cell, col) => {
      const value = cell === null || cell === undefined ? '' : String(cell);
      if (value.toLowerCase().includes(needle)) matches.push({ row, col });
    });
  });
  return matches;
}

// Next and previous wrap around; with no matches there is nowhere to go.
export function stepMatch(current, count, direction) {
  if (count === 0) return current;
  return (current + direction + count) % count;
}

export function isMatch(matches, row, col) {
  return matches.some((m) => m.row === row && m.col === col);
}

// A set of "row:col" keys, for the cell renderer that runs for every cell drawn.
export function matchKeys(matches) {
  return new Set(matches.map((m) => `${m.row}:${m.col}`));
}
