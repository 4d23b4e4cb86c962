// The screen checks of the end-to-end cases: the window at the sizes every screen is checked
// at, and one screen's screenshot with the rectangles of its controls (inside the window, not
// cut off by a scrolling or clipping box, clear of each other, and topmost at their centre, so
// that a click reaches them; select boxes wide enough for their longest option).
import { check, drawn } from './gridPage.mjs';
import { layoutProblems, selectProblems } from './pageScripts/layout.js';

// The window's default size and its smallest.
export const SIZES = [
  [800, 600],
  [800, 480],
];

export async function resize(app, [width, height]) {
  await app.setWindowRect({ width, height });
  await app.waitFor(
    async () => app.exec('return innerWidth === arguments[0] && innerHeight === arguments[1]', width, height),
    { timeout: 5000, message: `a ${width}x${height} page (now ${await app.exec('return [innerWidth, innerHeight]')})` },
  );
  await app.waitForFrame();
}

// No hover or focus tooltip stands over what is measured.
export async function calm(app) {
  await app.driver.actions().move({ x: 1, y: 1 }).perform();
  await app.exec('document.activeElement?.blur?.(); return true');
  await app.waitFor(async () => (await app.findAll('.tooltip')).length === 0, {
    timeout: 3000,
    message: 'tooltips to go',
  });
  await app.waitForFrame();
}

// Takes the screen's screenshot and checks its controls; all problems are reported together.
// `reachable` names controls inside a scrolling box (a dialog's body): each must lie whole in
// the window and take the click once it is scrolled into view.
export async function screen(app, name, size, controls, { selects, reachable } = {}) {
  if (reachable)
    await app.exec(
      'for (const b of document.querySelectorAll(".modal-body, #sql-editor-tabs")) b.scrollTo(0, 0); return true',
    );
  await calm(app);
  const shotName = `screen-${name}-${size[0]}x${size[1]}`;
  const shot = await drawn(app, shotName);
  check(shot.width === size[0] && shot.height === size[1], `${shotName}: screenshot ${shot.width}x${shot.height}`);
  const problems = await app.run(layoutProblems, controls);
  if (selects) problems.push(...(await app.run(selectProblems, selects)));
  for (const [control, css] of Object.entries(reachable ?? {})) {
    const count = await app.exec('return document.querySelectorAll(arguments[0]).length', css);
    if (count === 0) problems.push(`${control}: not shown (${css})`);
    for (let i = 0; i < count; i++) {
      await app.exec(
        'document.querySelectorAll(arguments[0])[arguments[1]].scrollIntoView({ block: "nearest", inline: "nearest" }); return true',
        css,
        i,
      );
      await app.waitForFrame();
      problems.push(...(await app.run(layoutProblems, { [count > 1 ? `${control} ${i + 1}` : control]: css }, i)));
    }
  }
  if (reachable) {
    await app.exec(
      'for (const b of document.querySelectorAll(".modal-body, #sql-editor-tabs")) b.scrollTo(0, 0); return true',
    );
  }
  check(problems.length === 0, `${shotName}:\n  ${problems.join('\n  ')}`);
  return shot;
}

// A dialog's frame, its title and close mark, the given controls and its footer buttons.
export const dialogControls = (css, inner = {}) => ({
  dialog: `${css} .modal-content`,
  title: `${css} .modal-title`,
  close: `${css} .modal-header .btn-close`,
  ...inner,
  footer: `${css} .modal-footer .btn`,
});

export async function closeDialog(app, css) {
  await (await app.find(`${css} .modal-header .btn-close`)).click();
  await app.waitFor(async () => (await app.findAll(`${css}.modal`)).length === 0, { message: `${css} to close` });
}

export const TOOLBAR = {
  first: '[data-testid="tooltip-pagination-start"]',
  prev: '[data-testid="tooltip-pagination-prev"]',
  pageSize: '#limit-dropdown',
  next: '[data-testid="tooltip-pagination-next"]',
  last: '[data-testid="tooltip-pagination-end"]',
  reload: '[data-testid="tooltip-sql-select"]',
  apply: '[data-testid="tooltip-sql-update"]',
  advanced: '[data-testid="tooltip-csv-options"]',
  console: '[data-testid="tooltip-sql-exec"]',
  range: '[data-testid="range-text"]',
  total: '[data-testid="total-text"]',
  export: '[data-testid="tooltip-file-export"]',
};

export const SHEET_FRAME = {
  grid: '.sheet-grid',
  addSheet: '.sheet-tab-controls .btn',
  tab: '.sheet-tab-nav .nav-link',
  storageSwitch: '.status-bar .form-check-input',
  storageLabel: '.status-bar .form-check-label',
};

// A dialog's fields, filled as a user does.
export async function typeIntoField(app, css, text) {
  const field = await app.waitForElement(css);
  await app.exec('arguments[0].focus(); arguments[0].select();', field);
  await field.sendKeys(text);
}

export async function choose(app, css, value) {
  const select = await app.waitForElement(css);
  await (await select.findElement({ css: `option[value="${value}"]` })).click();
}
