import { describe, expect, it } from 'vitest';
import { revealTab } from '../src/lib/tabStrip.js';

// A strip showing x = 100..500 of the window, scrolled by `scrollLeft`; a tab laid out at
// `left` (window x with the strip unscrolled) and `width`. Moving the strip moves the tab.
function layout({ scrollLeft = 0, left, width }) {
  const strip = {
    scrollLeft,
    getBoundingClientRect: () => ({ left: 100, right: 500, width: 400 }),
  };
  const tab = {
    getBoundingClientRect: () => {
      const x = left - strip.scrollLeft;
      return { left: x, right: x + width, width };
    },
  };
  return { strip, tab };
}

describe('revealTab', () => {
  it.each([
    ['a tab in view stays where it is', { scrollLeft: 40, left: 200, width: 100 }, 40],
    ['a tab just inside both edges stays', { left: 100, width: 400 }, 0],
    ['a tab beyond the right edge is brought in to that edge', { left: 560, width: 100 }, 160],
    ['a tab partly beyond the right edge is brought in', { left: 450, width: 100 }, 50],
    ['a tab left of the view is brought in to the left edge', { scrollLeft: 300, left: 150, width: 100 }, 50],
    ['a tab partly left of the view is brought in', { scrollLeft: 100, left: 150, width: 100 }, 50],
    ['a tab wider than the strip shows from its start', { left: 600, width: 450 }, 500],
    ['a tab at a fraction of a pixel beyond the right edge is brought in whole', { left: 450.4, width: 100 }, 51],
    [
      'a tab at a fraction of a pixel left of the view is brought in whole',
      { scrollLeft: 100, left: 150.6, width: 100 },
      50,
    ],
  ])('%s', (_name, place, expected) => {
    const { strip, tab } = layout(place);
    revealTab(strip, tab);
    expect(strip.scrollLeft).toBe(expected);
    const shown = tab.getBoundingClientRect();
    expect(shown.left).toBeGreaterThanOrEqual(100);
    if (shown.width <= 400) expect(shown.right).toBeLessThanOrEqual(500);
  });

  it('does nothing without a strip or a tab', () => {
    const { strip } = layout({ scrollLeft: 30, left: 700, width: 100 });
    expect(() => revealTab(strip, null)).not.toThrow();
    expect(() => revealTab(null, null)).not.toThrow();
    expect(strip.scrollLeft).toBe(30);
  });
});
