// Default column names: the position among the sheet's columns written in bijective base 26,
// so that every position has exactly one name and no name is skipped (Z is followed by AA).
const LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';

export function letterName(position) {
  let name = '';
  let p = position;
  while (p >= 0) {
    name = LETTERS[p % 26] + name;
    p = Math.floor(p / 26) - 1;
  }
  return name;
}
