// A page in the sheet order is asked for together with the live row just before it and the one
// just after it. Their stored ordinals bound the rows inserted at either end of the page, or
// added by the grid past its last row, so that those rows are stored between this page and
// its neighbour instead of among the neighbour's rows.

// The offset and limit of the request for the page at `offset` of `limit` rows (0: all rows,
// which has no neighbours).
export function neighbourRequest(offset, limit) {
  if (limit === 0) return { offset, limit };
  const before = offset > 0 ? 1 : 0;
  return { offset: offset - before, limit: limit + before + 1 };
}

const ROW_FIELDS = ['data', 'ids', 'ordinals', 'storedOrdinals'];

// The page of the answer to neighbourRequest(offset, limit), and the stored ordinals of its
// neighbours (null where there is none).
export function splitNeighbours(answer, offset, limit) {
  if (limit === 0) return { page: answer, bounds: { before: null, after: null } };
  const stored = answer.storedOrdinals ?? answer.ordinals ?? [];
  const rows = answer.ids.length;
  const first = offset > 0 && rows > 0 ? 1 : 0;
  const end = Math.min(rows, first + limit);
  const page = { ...answer };
  for (const field of ROW_FIELDS) if (Array.isArray(answer[field])) page[field] = answer[field].slice(first, end);
  return {
    page,
    bounds: { before: first === 1 ? stored[0] : null, after: end < rows ? stored[end] : null },
  };
}
