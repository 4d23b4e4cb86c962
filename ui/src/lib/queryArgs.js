// The `order` and `filters` arguments of a page query, built from the column settings on
// every page load. Filter values are SQL text literals; the native side binds them.
import { quoteLiteral } from './sqlText.js';
import { dateColumn, realColumn } from './typedColumns.js';

const SORT_COLUMN = { string: (o) => o, real: realColumn, date: dateColumn };

// A hidden column's sort is not sent: the user cannot see what it orders.
export function buildOrder(list) {
  const order = {};
  for (const e of list) {
    if (!e.enable || !e.sorting?.sortOrder) continue;
    const column = SORT_COLUMN[e.sorting.sortType];
    if (column) order[column(e.origin)] = e.sorting.sortOrder;
  }
  return order;
}

function filterOf(origin, condition) {
  const { operator, value } = condition;
  const text = value ?? '';
  switch (operator) {
    case '=':
    case '<>':
      return { column: origin, operator, value: quoteLiteral(text) };
    case 'LIKE':
      return { column: origin, operator, value: quoteLiteral(`%${text}%`) };
    case '>':
    case '<':
      return {
        column: condition.compareType === 'string' ? origin : realColumn(origin),
        operator,
        value: quoteLiteral(text),
      };
    default:
      return null;
  }
}

// Hidden columns still filter: their conditions are part of what the page shows.
export function buildFilters(list) {
  return list.flatMap((e) => (e.filters ?? []).map((c) => filterOf(e.origin, c)).filter(Boolean));
}
