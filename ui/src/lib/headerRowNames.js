// Names taken from the grid's first row: the k-th cell names the k-th shown column when it
// holds text; empty cells and hidden columns keep their names. The row stays a data row.
export function namesFromFirstRow(list, firstRow) {
  const shown = list.filter((e) => e.enable);
  const names = new Map();
  shown.forEach((e, k) => {
    const cell = firstRow?.[k];
    if (cell !== null && cell !== undefined && String(cell) !== '') names.set(e, String(cell));
  });
  return list.map((e) => (names.has(e) ? { ...e, name: names.get(e) } : e));
}
