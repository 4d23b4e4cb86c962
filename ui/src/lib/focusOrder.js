// The window's Tab order as the user sees it: the elements that take the focus by Tab, in
// document order, that are shown and not covered at their centre (the grid keeps hidden copies
// of its header buttons under the ones drawn).
const TABBABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function shown(element) {
  const r = element.getBoundingClientRect();
  if (r.width <= 0 || r.height <= 0) return false;
  const hit = element.ownerDocument.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // Without a layout (a test's document) nothing is hit; such an element counts as shown.
  return hit === null || element.contains(hit) || hit.contains(element);
}

export function tabbables(root = document) {
  return [...root.querySelectorAll(TABBABLE)].filter((e) => e.tabIndex >= 0 && shown(e));
}

// The element that Tab (forward) or Shift+Tab (backward) reaches from `from`, leaving out every
// element inside `skip` (the grid's cells, which take Tab themselves).
export function beside(from, forward, { root = document, skip = null } = {}) {
  const list = tabbables(root).filter((e) => e === from || !skip || !skip(e));
  const order = (a, b) => (a === b ? 0 : a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1);
  const after = list.filter((e) => e !== from && order(from, e) === -1);
  const before = list.filter((e) => e !== from && order(e, from) === -1);
  return forward ? (after[0] ?? null) : (before.at(-1) ?? null);
}
