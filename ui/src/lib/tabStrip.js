// Scrolls a sideways-scrolling tab strip by the least amount that shows `tab` whole; a tab
// already in view leaves the strip where the user put it. Only the strip moves: the page
// around it is never scrolled, as the element's own scrollIntoView would do. A tab wider than
// the strip is shown from its start.
export function revealTab(strip, tab) {
  if (!strip || !tab) return;
  const view = strip.getBoundingClientRect();
  const box = tab.getBoundingClientRect();
  // Tabs lie at fractions of a pixel, while the strip may scroll by whole pixels only: the
  // amount is rounded away from the tab's hidden side.
  if (box.left < view.left || box.width > view.width) {
    strip.scrollLeft -= Math.ceil(view.left - box.left);
  } else if (box.right > view.right) {
    strip.scrollLeft += Math.ceil(box.right - view.right);
  }
}
