// Average, count and sum of the cells selected in the grid. Every selected cell counts; its
// value is read by the script's own number conversion (so " 12 ", "1e3" and "0x10" are numbers,
// "" and null are 0, "1,234" is none). The average divides by every selected cell so that the
// figures shown always agree with each other.
export function selectionFigures(selected) {
  const values = Array.isArray(selected) ? selected : [];
  const count = values.length;
  let sum = 0;
  let numbers = 0;
  for (const value of values) {
    const number = Number(value);
    if (Number.isNaN(number)) continue;
    sum += number;
    numbers += 1;
  }
  if (count === 0 || numbers === 0) return { count, sum: null, average: null };
  return { count, sum, average: sum / count };
}

// Integers are grouped without decimals; anything else is rounded half away from zero to
// exactly two decimals (the number format's default rounding).
export function formatFigure(value, locale) {
  const options = Number.isInteger(value)
    ? { maximumFractionDigits: 0 }
    : { minimumFractionDigits: 2, maximumFractionDigits: 2, roundingMode: 'halfExpand' };
  return new Intl.NumberFormat(locale, options).format(value);
}

// The texts of the status bar's right-hand group; a null text is not shown.
export function selectionTexts(selected, locale) {
  const { count, sum, average } = selectionFigures(selected);
  return {
    average: average === null ? null : formatFigure(average, locale),
    count: count === 0 ? null : count,
    sum: sum === null ? null : formatFigure(sum, locale),
  };
}
