// Page scripts of the screen checks: each function runs inside the program's page (through
// app.run), so it uses nothing but its arguments and the page's own globals.

// The layout of one screen: `controls` maps a name to a CSS selector; every visible element it
// matches is one control. With `pick`, only the element at that place among each selector's
// matches is measured. Answers a list of problems, empty when the screen is sound: a control
// outside the window, cut off by a box that scrolls or clips, covered at its centre (so that
// a click would miss it), or overlapping another.
export function layoutProblems(controls, pick) {
  const vw = document.documentElement.clientWidth;
  const vh = document.documentElement.clientHeight;
  const describe = (e) =>
    e
      ? e.tagName.toLowerCase() +
        (e.id ? '#' + e.id : '') +
        (typeof e.className === 'string' && e.className
          ? '.' + e.className.trim().split(/\s+/).slice(0, 3).join('.')
          : '')
      : 'nothing';
  const box = (r) =>
    Math.round(r.left) + ',' + Math.round(r.top) + ' ' + Math.round(r.width) + 'x' + Math.round(r.height);
  const problems = [];
  const items = [];
  for (const [name, css] of Object.entries(controls)) {
    const all = [...document.querySelectorAll(css)];
    const found = (pick == null ? all : all.slice(pick, pick + 1)).filter((e) => {
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden';
    });
    if (!found.length) problems.push(name + ': not shown (' + css + ')');
    found.forEach((e, i) =>
      items.push({ name: found.length > 1 ? name + ' ' + (i + 1) : name, e, r: e.getBoundingClientRect() }),
    );
  }
  for (const { name, e, r } of items) {
    if (r.left < -0.5 || r.top < -0.5 || r.right > vw + 0.5 || r.bottom > vh + 0.5) {
      problems.push(name + ' lies outside the ' + vw + 'x' + vh + ' window: ' + box(r));
      continue;
    }
    // Boxes that scroll or clip, up to the first fixed box (which nothing above it clips).
    for (let c = e, a = e.parentElement; a && a !== document.documentElement; c = a, a = a.parentElement) {
      if (getComputedStyle(c).position === 'fixed') break;
      const s = getComputedStyle(a);
      if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
      const ar = a.getBoundingClientRect();
      if (r.left < ar.left - 0.5 || r.right > ar.right + 0.5 || r.top < ar.top - 0.5 || r.bottom > ar.bottom + 0.5) {
        problems.push(name + ' (' + box(r) + ') is cut off by ' + describe(a) + ' (' + box(ar) + ')');
        break;
      }
    }
    const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // A disabled button lets the pointer through to the wrapper that carries its tooltip.
    const through = hit && hit.contains(e) && getComputedStyle(e).pointerEvents === 'none';
    if (!hit || !(e.contains(hit) || through)) problems.push(name + ' is covered at its centre by ' + describe(hit));
  }
  for (let i = 0; i < items.length; i++) {
    for (let j = i + 1; j < items.length; j++) {
      const a = items[i],
        b = items[j];
      if (a.e.contains(b.e) || b.e.contains(a.e)) continue;
      const w = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
      const h = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
      if (w > 1 && h > 1) problems.push(a.name + ' (' + box(a.r) + ') overlaps ' + b.name + ' (' + box(b.r) + ')');
    }
  }
  return problems;
}

// Select boxes (matched by `css`) whose longest option does not fit the room the box gives its
// text.
export function selectProblems(css) {
  const problems = [];
  for (const select of document.querySelectorAll(css)) {
    const s = getComputedStyle(select);
    const room = select.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    for (const option of select.options) {
      const probe = document.createElement('span');
      for (const p of ['font', 'letterSpacing', 'textTransform', 'wordSpacing']) probe.style[p] = s[p];
      Object.assign(probe.style, { position: 'absolute', whiteSpace: 'pre', visibility: 'hidden' });
      probe.textContent = option.text;
      document.body.appendChild(probe);
      const width = probe.getBoundingClientRect().width;
      probe.remove();
      if (width > room + 0.5) {
        problems.push(
          '"' + option.text + '" needs ' + Math.ceil(width) + 'px in a select that leaves ' + Math.floor(room) + 'px',
        );
      }
    }
  }
  return problems;
}
