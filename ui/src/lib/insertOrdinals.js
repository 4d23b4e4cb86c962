// Ordinals for rows inserted in the view, computed from the stored ordinals of the rows around
// the insertion point, so the new rows are stored between those two rows even after earlier
// deletions or insertions made positions and stored ordinals differ.

// stored: the stored ordinal of each grid row; p: insertion index; n: number of new rows;
// tail: the stored ordinal to count from when the grid has no rows at all; before, after: the
// stored ordinals of the rows just before and just after the page in the sheet order (null
// when the page is the first or the last, or not in the sheet order), so that rows inserted
// at either end of a page are stored between the page and its neighbour page.
export function insertedOrdinals(stored, p, n, tail = 0, { before = null, after = null } = {}) {
  let lo;
  let hi;
  if (stored.length === 0) {
    lo = tail;
    hi = tail + 1;
  } else if (p <= 0) {
    hi = stored[0];
    lo = before !== null && before < hi ? before : hi - 1;
  } else if (p >= stored.length) {
    lo = stored[stored.length - 1];
    hi = after !== null && after > lo ? after : lo + 1;
  } else {
    lo = stored[p - 1];
    hi = stored[p];
  }
  const result = [];
  for (let k = 1; k <= n; k += 1) result.push(lo + (k * (hi - lo)) / (n + 1));
  return result;
}
