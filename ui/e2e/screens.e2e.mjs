// Every screen as the user sees it at the window's default size (800x600) and at its smallest
// (800x480): one screenshot each in ui/e2e/artifacts (screen-<name>-<width>x<height>.png), and
// for each the rectangles of its controls: inside the window, not cut off by a scrolling or
// clipping box, clear of each other, and topmost at their centre, so that a click reaches
// them. Select boxes must be wide enough for their longest option. The fonts: the page asks
// for nothing outside the program, draws Latin text in the theme's font from its own assets,
// and draws Japanese text with real glyphs (proved against a program started with every
// Japanese font hidden from it, which must draw the missing-glyph box instead).
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { writeTempFile } from './harness.mjs';
import { activeTable, check, clickTool, drawn, noOverlay, openedDialog, waitForRange } from './gridPage.mjs';

export const timeout = 180000;

const SIZES = [
  [800, 600],
  [800, 480],
];
const ROWS = 1000000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function resize(app, [width, height]) {
  await app.setWindowRect({ width, height });
  await app.waitFor(
    async () => app.exec('return innerWidth === arguments[0] && innerHeight === arguments[1]', width, height),
    { timeout: 5000, message: `a ${width}x${height} page (now ${await app.exec('return [innerWidth, innerHeight]')})` },
  );
  await app.waitForFrame();
}

// No hover or focus tooltip stands over what is measured.
async function calm(app) {
  await app.driver.actions().move({ x: 1, y: 1 }).perform();
  await app.exec('document.activeElement?.blur?.(); return true');
  await app.waitFor(async () => (await app.findAll('.tooltip')).length === 0, { timeout: 3000, message: 'tooltips to go' });
  await app.waitForFrame();
}

// The layout of one screen: `controls` maps a name to a CSS selector; every visible element it
// matches is one control. Answers a list of problems, empty when the screen is sound.
const LAYOUT_SCRIPT = `
  // With \`pick\`, only the element at that place among each selector's matches is measured.
  const [controls, pick] = arguments;
  const vw = document.documentElement.clientWidth;
  const vh = document.documentElement.clientHeight;
  const describe = (e) => e ? (e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') +
    (typeof e.className === 'string' && e.className ? '.' + e.className.trim().split(/\\s+/).slice(0, 3).join('.') : '')) : 'nothing';
  const box = (r) => Math.round(r.left) + ',' + Math.round(r.top) + ' ' + Math.round(r.width) + 'x' + Math.round(r.height);
  const problems = [];
  const items = [];
  for (const [name, css] of Object.entries(controls)) {
    const all = [...document.querySelectorAll(css)];
    const found = (pick == null ? all : all.slice(pick, pick + 1)).filter((e) => {
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden';
    });
    if (!found.length) problems.push(name + ': not shown (' + css + ')');
    found.forEach((e, i) => items.push({ name: found.length > 1 ? name + ' ' + (i + 1) : name, e, r: e.getBoundingClientRect() }));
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
      const a = items[i], b = items[j];
      if (a.e.contains(b.e) || b.e.contains(a.e)) continue;
      const w = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
      const h = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
      if (w > 1 && h > 1) problems.push(a.name + ' (' + box(a.r) + ') overlaps ' + b.name + ' (' + box(b.r) + ')');
    }
  }
  return problems;
`;

// Select boxes whose longest option does not fit the room the box gives its text.
const SELECT_SCRIPT = `
  const problems = [];
  for (const select of document.querySelectorAll(arguments[0])) {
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
        problems.push('"' + option.text + '" needs ' + Math.ceil(width) + 'px in a select that leaves ' + Math.floor(room) + 'px');
      }
    }
  }
  return problems;
`;

// Takes the screen's screenshot and checks its controls; all problems are reported together.
// `reachable` names controls inside a scrolling box (a dialog's body): each must lie whole in
// the window and take the click once it is scrolled into view.
async function screen(app, name, size, controls, { selects, reachable } = {}) {
  if (reachable) await app.exec('for (const b of document.querySelectorAll(".modal-body, #sql-editor-tabs")) b.scrollTo(0, 0); return true');
  await calm(app);
  const shotName = `screen-${name}-${size[0]}x${size[1]}`;
  const shot = await drawn(app, shotName);
  check(shot.width === size[0] && shot.height === size[1], `${shotName}: screenshot ${shot.width}x${shot.height}`);
  const problems = await app.exec(LAYOUT_SCRIPT, controls);
  if (selects) problems.push(...(await app.exec(SELECT_SCRIPT, selects)));
  for (const [control, css] of Object.entries(reachable ?? {})) {
    const count = await app.exec('return document.querySelectorAll(arguments[0]).length', css);
    if (count === 0) problems.push(`${control}: not shown (${css})`);
    for (let i = 0; i < count; i++) {
      await app.exec('document.querySelectorAll(arguments[0])[arguments[1]].scrollIntoView({ block: "nearest", inline: "nearest" }); return true', css, i);
      await app.waitForFrame();
      problems.push(...(await app.exec(LAYOUT_SCRIPT, { [count > 1 ? `${control} ${i + 1}` : control]: css }, i)));
    }
  }
  if (reachable) {
    await app.exec('for (const b of document.querySelectorAll(".modal-body, #sql-editor-tabs")) b.scrollTo(0, 0); return true');
  }
  check(problems.length === 0, `${shotName}:\n  ${problems.join('\n  ')}`);
  return shot;
}

// A dialog's frame, its title and close mark, the given controls and its footer buttons.
const dialogControls = (css, inner = {}) => ({
  dialog: `${css} .modal-content`,
  title: `${css} .modal-title`,
  close: `${css} .modal-header .btn-close`,
  ...inner,
  footer: `${css} .modal-footer .btn`,
});

async function closeDialog(app, css) {
  await (await app.find(`${css} .modal-header .btn-close`)).click();
  await app.waitFor(async () => (await app.findAll(`${css}.modal`)).length === 0, { message: `${css} to close` });
}

// Draws a text in the page's font on a canvas and answers its alpha channel; the text of a
// code point that no font has shows what a missing glyph looks like.
const GLYPH_SCRIPT = `
  const done = arguments[arguments.length - 1];
  (async () => {
    const family = getComputedStyle(document.body).fontFamily;
    const font = '300 40px ' + family;
    await document.fonts.ready;
    await document.fonts.load(font, 'A件');
    const draw = (text) => {
      const canvas = document.createElement('canvas');
      canvas.width = 64;
      canvas.height = 64;
      const g = canvas.getContext('2d');
      g.font = font;
      g.textBaseline = 'top';
      g.fillText(text, 8, 8);
      const alpha = [];
      const data = g.getImageData(0, 0, 64, 64).data;
      for (let i = 3; i < data.length; i += 4) alpha.push(data[i]);
      return alpha.join(',');
    };
    const missing = draw('\\u{10FFFD}');
    const missingToo = draw('\\u{10FFFC}');
    const texts = ['件', 'ア', 'の', '漢'];
    return {
      family,
      missingHasInk: /[1-9]/.test(missing),
      missingAlike: missing === missingToo,
      drawnAsMissing: texts.filter((t) => draw(t) === missing),
      inkless: texts.filter((t) => !/[1-9]/.test(draw(t))),
    };
  })().then(done, (e) => done({ error: String(e) }));
`;

// A fontconfig setup that hides every font able to show Japanese, as on a machine without one.
function noJapaneseFonts(dir) {
  const files = execFileSync('fc-list', [':lang=ja', 'file'], { encoding: 'utf8' })
    .split('\n')
    .map((line) => line.replace(/:\s*$/, '').trim())
    .filter(Boolean);
  check(files.length > 0, 'no font with Japanese glyphs is installed (scripts/install-deps.sh installs one)');
  const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  const path = join(dir, 'no-japanese-fonts.conf');
  writeFileSync(
    path,
    `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont>${files.map((f) => `<glob>${escape(f)}</glob>`).join('')}</rejectfont></selectfont>
</fontconfig>
`,
  );
  return path;
}

let table = null;
let columns = [];

async function typeInto(app, css, text) {
  const field = await app.waitForElement(css);
  await app.exec('arguments[0].focus(); arguments[0].select();', field);
  await field.sendKeys(text);
}

async function choose(app, css, value) {
  const select = await app.waitForElement(css);
  await (await select.findElement({ css: `option[value="${value}"]` })).click();
}

async function openFilterOfFirstColumn(app) {
  await noOverlay(app);
  await app.waitFor(
    () =>
      app.exec(`const th = document.querySelectorAll('.ht_clone_top th')[1];
                if (!th || !th.querySelector('.header-wrapper')) return false;
                [...th.querySelectorAll('.header-wrapper button')].at(-1).click();
                return true;`),
    { message: 'the filter button of the first column' },
  );
  await openedDialog(app, '.sort-filter-dialog .sort-order');
}

// A sheet of 1,000,000 rows, made once through the new sheet dialog and filled by SQL; a
// program started again after a failed test makes it anew.
async function bigSheet(app) {
  if (table && (await activeTable(app)) === table) return;
  await resize(app, SIZES[0]);
  await (await app.waitForElement('.new-sheet-button')).click();
  await openedDialog(app, '.modal input[type="number"]');
  await (await app.find('.modal .modal-footer .btn-primary')).click();
  table = await app.waitFor(() => activeTable(app), { timeout: 20000, message: 'the new sheet' });
  await waitForRange(app, '1-100件');
  columns = (await app.invoke('invoke_info', { table })).ok.columns;
  check(columns.length === 5, `columns ${columns}`);
  const [a, b, c] = columns;
  const filled = await app.invoke('invoke_query_console', {
    query: `WITH RECURSIVE n(i) AS (SELECT 101 UNION ALL SELECT i + 1 FROM n WHERE i < ${ROWS})
            INSERT INTO "${table}" (ordinal, ${a}, ${b}, ${c}, ${b}_real)
            SELECT i, 'データ ' || i || ' 件', i * 10, '2024-01-' || (1 + i % 28), i * 10 FROM n`,
  });
  check(!filled.err, filled.err);
  const named = await app.invoke('invoke_query_console', {
    query: `UPDATE "${table}" SET ${a} = 'テキスト Text 件 ' || ordinal, ${b} = 'Ärger 東京 ' || ordinal WHERE ordinal <= 100`,
  });
  check(!named.err, named.err);
  await clickTool(app, 'tooltip-sql-select');
  await waitForRange(app, '1-1,000件', 60000);
  await app.waitFor(async () => (await app.exec('return document.querySelector("[data-testid=total-text]").textContent')) === '全 1,000,000 件', {
    timeout: 60000,
    message: 'the total of 1,000,000 rows',
  });
}

const TOOLBAR = {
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

const SHEET_FRAME = {
  grid: '.sheet-grid',
  addSheet: '.sheet-tab-controls .btn',
  tab: '.sheet-tab-nav .nav-link',
  storageSwitch: '.status-bar .form-check-input',
  storageLabel: '.status-bar .form-check-label',
};

export const tests = [
  [
    'the page asks for nothing outside the program and draws Latin text in the theme font from its own assets',
    async (app) => {
      await app.waitForElement('.start-screen');
      const report = await app.execAsync(`
        const done = arguments[arguments.length - 1];
        (async () => {
          await document.fonts.ready;
          const body = getComputedStyle(document.body).fontFamily;
          const loaded = [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/["']/g, ''));
          // Every address that the style sheets import or load a font from, resolved.
          const addresses = [];
          const walk = (rules, base) => {
            for (const rule of rules) {
              if (rule instanceof CSSImportRule) {
                addresses.push(new URL(rule.href, base).href);
                if (rule.styleSheet) walk(rule.styleSheet.cssRules, rule.styleSheet.href || base);
              } else if (rule instanceof CSSFontFaceRule) {
                const src = rule.style.getPropertyValue('src');
                for (const part of src.split('url(').slice(1)) addresses.push(new URL(part.split(')')[0].replace(/["']/g, '').trim(), base).href);
              } else if (rule.cssRules) {
                walk(rule.cssRules, base);
              }
            }
          };
          for (const sheet of document.styleSheets) walk(sheet.cssRules, sheet.href || location.href);
          return { body, loaded, addresses, light: document.fonts.check('300 16px "Nunito Sans Variable"') };
        })().then(done, (e) => done({ error: String(e) }));`);
      check(!report.error, report.error);
      const outside = report.addresses.filter((url) => !url.startsWith('app://localhost/') && !url.startsWith('data:'));
      check(outside.length === 0, `the style sheets ask outside the program for ${outside.join(', ')}`);
      check(/^"?Nunito Sans Variable"?,/.test(report.body), `the body font starts with ${report.body}`);
      check(/Noto Sans CJK JP/.test(report.body), `the body font has no Japanese fallback: ${report.body}`);
      check(report.loaded.includes('Nunito Sans Variable'), `fonts loaded: ${report.loaded.join(', ') || 'none'}`);
      check(report.light, 'the theme font has no face at weight 300');
      const fonts = report.addresses.filter((url) => /\.woff2$/.test(url));
      check(fonts.length > 0, `the style sheets load no font of their own: ${report.addresses.join(', ')}`);
      // The font files are served by the program as fonts.
      const served = await app.execAsync(
        `const done = arguments[arguments.length - 1];
         fetch(arguments[0]).then((r) => done([r.status, r.headers.get('content-type')]), (e) => done([0, String(e)]));`,
        fonts[0],
      );
      check(served[0] === 200 && served[1] === 'font/woff2', `${fonts[0]}: ${served}`);
    },
  ],
  [
    'Japanese text is drawn with real glyphs, unlike on a machine without a Japanese font',
    async (app, ctx) => {
      const here = await app.execAsync(GLYPH_SCRIPT);
      check(!here.error, here.error);
      check(here.missingHasInk && here.missingAlike, `the missing-glyph probe draws no box: ${JSON.stringify(here)}`);
      check(here.inkless.length === 0, `drawn without ink: ${here.inkless.join(' ')}`);
      check(here.drawnAsMissing.length === 0, `drawn as missing glyphs: ${here.drawnAsMissing.join(' ')} (${here.family})`);
      // The same probe in a program that cannot see any Japanese font finds the boxes: it
      // tells real glyphs from missing ones.
      const bare = await ctx.launch({ env: { FONTCONFIG_FILE: noJapaneseFonts(ctx.tempDir) } });
      await bare.waitForElement('.start-screen');
      const without = await bare.execAsync(GLYPH_SCRIPT);
      check(!without.error, without.error);
      check(without.drawnAsMissing.length === 4, `without Japanese fonts: ${JSON.stringify(without)}`);
      await bare.screenshot('screen-start-no-japanese-font');
    },
  ],
  [
    'start screen: everything inside the window or reachable by scrolling the screen',
    async (app) => {
      const controls = {
        heading: '.start-screen h1',
        tagline: '.start-screen h1 + p',
        card: '.start-screen .start-card',
        openFile: '.start-screen .open-file-button',
        newSheet: '.start-screen .new-sheet-button',
        feature: '.start-screen .start-feature',
      };
      for (const size of SIZES) {
        await resize(app, size);
        await app.exec('document.querySelector(".start-screen")?.scrollTo(0, 0); return true');
        const overflow = await app.exec(`const s = document.querySelector('.start-screen');
          return s ? { scroll: s.scrollHeight, client: s.clientHeight } : null`);
        check(overflow, 'the start screen has no scrolling box');
        if (overflow.scroll <= overflow.client) {
          await screen(app, 'start', size, controls);
          continue;
        }
        // Taller than the window: the top fits, and scrolling shows the rest, by the wheel and
        // by the keyboard as well.
        await screen(app, 'start', size, { heading: controls.heading, tagline: controls.tagline });
        const top = () => app.exec('return document.querySelector(".start-screen").scrollTop');
        app.xdotool('mousemove', '400', '300');
        app.xdotool('click', '--repeat', '3', '5');
        await app.waitFor(async () => (await top()) > 0, { timeout: 3000, message: 'the wheel to scroll the start screen' });
        await app.exec('document.querySelector(".start-screen").scrollTo(0, 0); return true');
        await app.driver.actions().sendKeys(Key.PAGE_DOWN).perform();
        await app.waitFor(async () => (await top()) > 0, { timeout: 3000, message: 'Page Down to scroll the start screen' });
        await app.exec('const s = document.querySelector(".start-screen"); s.scrollTo(0, s.scrollHeight); return true');
        await app.waitForFrame();
        await screen(app, 'start-scrolled', size, {
          card: controls.card,
          openFile: controls.openFile,
          newSheet: controls.newSheet,
          feature: controls.feature,
        });
        await app.exec('document.querySelector(".start-screen").scrollTo(0, 0); return true');
      }
    },
  ],
  [
    'new sheet dialog',
    async (app) => {
      for (const size of SIZES) {
        await resize(app, size);
        await (await app.waitForElement('.new-sheet-button')).click();
        await openedDialog(app, '.modal input[type="number"]');
        await screen(app, 'dialog-new-sheet', size, dialogControls('.modal', { field: '.modal input[type="number"]' }));
        await closeDialog(app, '.modal');
      }
    },
  ],
  [
    'new sheet dialog: a count out of bounds is refused on confirm, with the message beside its field',
    async (app) => {
      await resize(app, SIZES[1]);
      await (await app.waitForElement('.new-sheet-button')).click();
      await openedDialog(app, '#new-sheet-columns');
      // Cleared, then 20: the field holds what was typed, not 1 and then 120.
      await typeInto(app, '#new-sheet-columns', Key.BACK_SPACE);
      check((await app.exec('return document.querySelector("#new-sheet-columns").value')) === '', 'the cleared field is not empty');
      await (await app.find('#new-sheet-columns')).sendKeys('20');
      check((await app.exec('return document.querySelector("#new-sheet-columns").value')) === '20', 'Backspace then 20 is not 20');
      await typeInto(app, '#new-sheet-columns', '120');
      await (await app.find('.modal .modal-footer .btn-primary')).click();
      await app.waitForElement('#new-sheet-columns.is-invalid');
      await screen(app, 'dialog-new-sheet-refused', SIZES[1], dialogControls('.modal', {
        field: '#new-sheet-columns',
        message: '#new-sheet-columns-hint.count-error',
      }));
      const beside = await app.exec(`const f = document.querySelector('#new-sheet-columns').getBoundingClientRect();
        const m = document.querySelector('#new-sheet-columns-hint').getBoundingClientRect();
        return m.top >= f.bottom - 0.5 && m.top - f.bottom < 24 && m.left < f.right && m.right > f.left`);
      check(beside, 'the message is not right below its field');
      check((await app.findAll('.sheet-tab')).length === 0, 'a sheet was made although the count was refused');
      await closeDialog(app, '.modal');
    },
  ],
  [
    'a sheet whose file could not be read: its tab and view say so, its toast lets the clicks through',
    async (app, ctx) => {
      await resize(app, SIZES[0]);
      const good = writeTempFile(ctx.tempDir, 'good.csv', 'a,b\r\n1,2\r\n');
      const folder = join(ctx.tempDir, 'not-a-file.csv');
      mkdirSync(folder, { recursive: true });
      await app.dropFiles([good, folder]);
      await app.waitFor(async () => (await app.findAll('.sheet-tab .sheet-tab-failed')).length === 1, { message: 'the failed tab' });
      await app.waitForElement('.error-toast');
      // The failed sheet made active from its tab, under the toast or not.
      await app.exec(`[...document.querySelectorAll('.sheet-tab')].find((t) => t.querySelector('.sheet-tab-failed')).click(); return true`);
      await app.waitForElement('.failed-sheet');
      const view = await app.exec('return document.querySelector(".failed-sheet").textContent');
      check(view.includes('ファイルを読み込めませんでした。') && view.includes('not-a-file.csv'), `the failed view reads ${view}`);
      const toast = await app.exec('return document.querySelector(".error-toast .toast-body").textContent');
      check(toast.startsWith('ファイルを読み込めませんでした。'), `the toast reads ${toast}`);
      check((await app.findAll('.sheet-grid')).length === 0, 'the failed sheet shows a grid');
      for (const size of SIZES) {
        await resize(app, size);
        await screen(app, 'sheet-failed', size, {
          tab: '.sheet-tab-nav .nav-link',
          addSheet: '.sheet-tab-controls .btn',
          storageSwitch: '.status-bar .form-check-input',
          failedLead: '.failed-sheet-lead',
          failedReason: '.failed-sheet-reason',
          toastClose: '.error-toast .btn-close',
        });
        // Above the tab strip; and a click on the toast's text reaches what lies below it.
        const layout = await app.exec(`const t = document.querySelector('.error-toast').getBoundingClientRect();
          const strip = document.querySelector('.sheet-tab-nav-wrapper').getBoundingClientRect();
          const body = document.querySelector('.error-toast .toast-body').getBoundingClientRect();
          const hit = document.elementFromPoint((body.left + body.right) / 2, (body.top + body.bottom) / 2);
          return { above: t.bottom <= strip.top + 0.5, through: !!hit && !hit.closest('.toast') }`);
        check(layout.above && layout.through, `the toast: ${JSON.stringify(layout)}`);
      }
      // The failed tab closes as any tab; the toast's close mark takes its click.
      await (await app.find('.error-toast .btn-close')).click();
      await app.waitFor(async () => (await app.findAll('.error-toast')).length === 0, { message: 'the toast to close' });
      await app.exec(`[...document.querySelectorAll('.sheet-tab')].find((t) => t.querySelector('.sheet-tab-failed')).querySelector('.sheet-tab-close').dispatchEvent(new MouseEvent('click', { bubbles: true })); return true`);
      await app.waitFor(async () => (await app.findAll('.sheet-tab')).length === 1, { message: 'the failed tab to close' });
    },
  ],
  [
    'the sheet menu with 23 sheets at the smallest window: inside the window, scrolling, the active sheet in view',
    async (app, ctx) => {
      const paths = [];
      for (let i = (await app.findAll('.sheet-tab')).length + 1; i <= 23; i++) {
        paths.push(writeTempFile(ctx.tempDir, `sheet-${String(i).padStart(2, '0')}.csv`, `${i},x\r\n`));
      }
      await app.dropFiles(paths);
      await app.waitFor(async () => (await app.findAll('.sheet-tab')).length === 23, { timeout: 30000, message: '23 tabs' });
      await app.waitFor(async () => (await app.findAll('.sheet-tab .spinner')).length === 0, { timeout: 30000, message: 'every sheet loaded' });
      await app.waitFor(async () => (await app.findAll('.loading-toast')).length === 0, { message: 'the loading toasts to go' });
      // The last sheet active, the one at the menu's far end from its first item.
      await app.exec('[...document.querySelectorAll(".sheet-tab")].at(-1).click(); return true');
      for (const size of SIZES) {
        await resize(app, size);
        await calm(app);
        await (await app.find('.sheet-menu-button')).click();
        await app.waitForElement('.sheet-menu.show');
        await app.waitForFrame();
        const menu = await app.exec(`const m = document.querySelector('.sheet-menu.show');
          const r = m.getBoundingClientRect();
          const a = m.querySelector('.sheet-menu-item.active').getBoundingClientRect();
          return { top: r.top, bottom: r.bottom, scrolls: m.scrollHeight > m.clientHeight + 1,
                   activeInView: a.top >= r.top - 0.5 && a.bottom <= r.bottom + 0.5 }`);
        check(menu.top >= -0.5 && menu.bottom <= size[1] + 0.5, `the menu lies outside the window: ${JSON.stringify(menu)}`);
        check(menu.scrolls && menu.activeInView, `the menu: ${JSON.stringify(menu)}`);
        await drawn(app, `screen-sheet-menu-${size[0]}x${size[1]}`);
        // Every item can be reached: the first one, scrolled to, takes the click at its centre.
        await app.exec('document.querySelector(".sheet-menu.show").scrollTo(0, 0); return true');
        await app.waitForFrame();
        const first = await app.exec(LAYOUT_SCRIPT, { firstItem: '.sheet-menu.show .sheet-menu-item' }, 0);
        check(first.length === 0, first.join('\n'));
        // The button's tooltip covers none of the items.
        await app.driver.actions().move({ origin: await app.find('.sheet-menu-button') }).perform();
        await sleep(600); // a tooltip's delay and fade
        const covered = await app.exec(`const tip = document.querySelector('.tooltip');
          if (!tip) return false;
          const t = tip.getBoundingClientRect();
          return [...document.querySelectorAll('.sheet-menu.show .sheet-menu-item')].some((item) => {
            const r = item.getBoundingClientRect();
            return Math.min(r.right, t.right) - Math.max(r.left, t.left) > 1 && Math.min(r.bottom, t.bottom) - Math.max(r.top, t.top) > 1;
          })`);
        check(!covered, 'the tooltip covers an item of the menu');
        await app.driver.actions().sendKeys(Key.ESCAPE).perform();
        await app.waitFor(async () => (await app.findAll('.sheet-menu.show')).length === 0, { message: 'the menu to close' });
      }
      // Back to the start screen for the tests after this one.
      while ((await app.findAll('.sheet-tab-close')).length > 0) {
        const before = (await app.findAll('.sheet-tab')).length;
        await app.exec(`document.querySelector('.sheet-tab-close').dispatchEvent(new MouseEvent('click', { bubbles: true })); return true`);
        await app.waitFor(async () => (await app.findAll('.sheet-tab')).length < before, { message: 'a tab to close' });
      }
      await app.waitForElement('.start-screen');
    },
  ],
  [
    'the grid and its toolbar on the last page of 1,000,000 rows',
    async (app) => {
      await bigSheet(app);
      await clickTool(app, 'tooltip-pagination-end');
      await waitForRange(app, '999,001-1,000,000件', 60000);
      for (const size of SIZES) {
        await resize(app, size);
        await noOverlay(app);
        await screen(app, 'grid-last-page', size, { ...TOOLBAR, ...SHEET_FRAME });
        // The grid area ends at the tab strip, which ends at the status bar.
        const gaps = await app.exec(`const r = (c) => document.querySelector(c).getBoundingClientRect();
          return [r('.sheet-grid').bottom, r('.sheet-tab-nav-wrapper').top, r('.sheet-tab-nav-wrapper').bottom, r('.status-bar').top, innerHeight, r('.status-bar').bottom]`);
        check(gaps[0] <= gaps[1] + 0.5 && gaps[2] <= gaps[3] + 0.5 && gaps[5] <= gaps[4] + 0.5, `grid, tab strip, status bar: ${gaps}`);
        // The header's sort and filter marks lie inside their cell, clear of its right border,
        // and are drawn at full strength.
        const marks = await app.exec(`return [...document.querySelectorAll('.ht_clone_top thead th')].filter((th) => th.querySelector('.header-wrapper')).map((th) => {
            const cell = th.getBoundingClientRect();
            const icons = [...th.querySelectorAll('.header-wrapper button svg')];
            const right = Math.max(...icons.map((i) => i.getBoundingClientRect().right));
            const faint = icons.filter((i) => Number(getComputedStyle(i).opacity) < 1).length;
            return { room: Math.round((cell.right - right) * 10) / 10, faint };
          })`);
        check(marks.length > 0 && marks.every((m) => m.room >= 3 && m.faint === 0), `header marks: ${JSON.stringify(marks)}`);
      }
      await clickTool(app, 'tooltip-pagination-start');
      await waitForRange(app, '1-1,000件', 60000);
      for (const size of SIZES) {
        await resize(app, size);
        await screen(app, 'grid-first-page', size, { ...TOOLBAR, ...SHEET_FRAME });
      }
    },
  ],
  [
    'sort and filter dialog: option texts whole, footer reachable',
    async (app) => {
      await bigSheet(app);
      await openFilterOfFirstColumn(app);
      await choose(app, '.sort-filter-dialog .sort-order', 'desc');
      await choose(app, '.sort-filter-dialog .sort-type', 'real');
      await (await app.find('.sort-filter-dialog .add-first-condition')).click();
      for (const [i, operator] of [[1, '>'], [2, '<'], [3, 'LIKE']]) {
        if (i > 1) await (await app.find('.sort-filter-dialog .add-condition')).click();
        await choose(app, `.filter-condition:nth-of-type(${i}) .condition-operator`, operator);
        await typeInto(app, `.filter-condition:nth-of-type(${i}) .condition-value`, String(i * 100));
      }
      await choose(app, '.filter-condition:nth-of-type(2) .condition-compare', 'string');
      for (const size of SIZES) {
        await resize(app, size);
        await app.exec('document.querySelector(".sort-filter-dialog .modal-body").scrollTo(0, 0); return true');
        const controls = dialogControls('.sort-filter-dialog', {
          order: '.sort-filter-dialog .sort-order',
          sortType: '.sort-filter-dialog .sort-type',
          sortBadge: '.sort-filter-dialog .sort-badge',
          conditionBadge: '.sort-filter-dialog .condition-badge',
        });
        await screen(app, 'dialog-sort-filter', size, controls, {
          selects: '.sort-filter-dialog select',
          reachable: {
            operator: '.sort-filter-dialog .condition-operator',
            value: '.sort-filter-dialog .condition-value',
            compare: '.sort-filter-dialog .condition-compare',
            remove: '.sort-filter-dialog [aria-label="remove-condition"]',
            add: '.sort-filter-dialog .add-condition',
          },
        });
        await app.exec('const b = document.querySelector(".sort-filter-dialog .modal-body"); b.scrollTo(0, b.scrollHeight); return true');
        await screen(app, 'dialog-sort-filter-scrolled', size, { footer: '.sort-filter-dialog .modal-footer .btn' });
      }
      await closeDialog(app, '.sort-filter-dialog');
    },
  ],
  [
    'advanced settings dialog: footer reachable, the body scrolls inside the dialog',
    async (app) => {
      await bigSheet(app);
      await clickTool(app, 'tooltip-csv-options');
      await openedDialog(app, '.advanced-settings-dialog .table-name');
      for (const size of SIZES) {
        await resize(app, size);
        await screen(app, 'dialog-advanced', size, dialogControls('.advanced-settings-dialog', { tableName: '.advanced-settings-dialog .table-name' }), {
          reachable: {
            headerRowNames: '.advanced-settings-dialog .header-row-names',
            count: '.advanced-settings-dialog .shown-count',
            enable: '.advanced-settings-dialog .column-enable input',
            name: '.advanced-settings-dialog .column-name',
          },
        });
        await app.exec('const b = document.querySelector(".advanced-settings-dialog .modal-body"); b.scrollTo(0, b.scrollHeight); return true');
        await screen(app, 'dialog-advanced-scrolled', size, { footer: '.advanced-settings-dialog .modal-footer .btn' });
      }
      await closeDialog(app, '.advanced-settings-dialog');
    },
  ],
  [
    'export dialog',
    async (app) => {
      await bigSheet(app);
      await clickTool(app, 'tooltip-file-export');
      await openedDialog(app, '.export-dialog select');
      for (const size of SIZES) {
        await resize(app, size);
        await screen(
          app,
          'dialog-export',
          size,
          dialogControls('.export-dialog', { select: '.export-dialog select' }),
          { selects: '.export-dialog select', reachable: { bom: '#bom-switch', quote: '#quote-switch', all: '#all-switch' } },
        );
      }
      await closeDialog(app, '.export-dialog');
    },
  ],
  [
    'storage mode dialog: taller than the window, its footer stays reachable',
    async (app) => {
      await bigSheet(app);
      await (await app.find('#custom-toggle-switch')).click();
      await openedDialog(app, '.mode-switch-dialog .current-mode-card');
      for (const size of SIZES) {
        await resize(app, size);
        await screen(app, 'dialog-storage-mode', size, dialogControls('.mode-switch-dialog'), {
          reachable: { cards: '.mode-switch-dialog .card-header', warning: '.mode-switch-dialog .alert' },
        });
        await app.exec('const b = document.querySelector(".mode-switch-dialog .modal-body"); b.scrollTo(0, b.scrollHeight); return true');
        await screen(app, 'dialog-storage-mode-scrolled', size, { footer: '.mode-switch-dialog .modal-footer .btn' });
      }
      await closeDialog(app, '.mode-switch-dialog');
    },
  ],
  [
    'search bar with a count beside its close mark',
    async (app) => {
      await bigSheet(app);
      await noOverlay(app);
      await (await app.find('.sheet-grid')).click();
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
      const field = await app.waitForElement('.search-bar .search-input');
      await field.sendKeys('件', Key.ENTER);
      await app.waitFor(async () => /\/\d/.test(await app.exec('return document.querySelector(".search-count").textContent')), {
        message: 'the match count',
      });
      await sleep(300); // the bar's slide-in
      for (const size of SIZES) {
        await resize(app, size);
        // The bar keeps the focus in its field; the measurement does not blur it.
        await app.driver.actions().move({ x: 1, y: 1 }).perform();
        const shotName = `screen-search-bar-${size[0]}x${size[1]}`;
        await drawn(app, shotName);
        const problems = await app.exec(LAYOUT_SCRIPT, {
          close: '.search-bar .search-close',
          prev: '.search-bar .search-prev',
          // The clear mark lies inside the field's right end, by design.
          field: '.search-bar div:has(> .search-input)',
          clear: '.search-bar .search-clear',
          run: '.search-bar .search-run',
          next: '.search-bar .search-next',
          count: '.search-bar .search-count small',
          tabStrip: '.sheet-tab-nav-wrapper',
        });
        check(problems.length === 0, `${shotName}:\n  ${problems.join('\n  ')}`);
      }
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    },
  ],
  [
    'console with five results: one line of tabs, the grid below them, the editing badge visible',
    async (app) => {
      await bigSheet(app);
      await app.open('/editor/sql');
      await resize(app, SIZES[0]);
      const editor = await app.waitForElement('.monaco-editor .view-lines', 30000);
      await app.waitFor(
        async () => {
          await editor.click();
          return app.exec('return !!document.activeElement?.closest(".monaco-editor")');
        },
        { timeout: 15000, interval: 300, message: 'the editor to take the focus' },
      );
      const query = `SELECT ${columns[0]}, ${columns[1]} FROM "${table}" LIMIT 50`;
      await app.driver.actions().sendKeys(query).perform();
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      for (let n = 1; n <= 5; n++) {
        await (await app.find('[data-testid="run-button"]')).click();
        await app.waitFor(async () => (await app.findAll('#sql-editor-tabs [role="tab"]')).length === n + 1, {
          timeout: 30000,
          message: `${n} result tabs`,
        });
        await app.waitFor(async () => (await app.findAll('[data-testid="loading-overlay"]')).length === 0, { message: 'the overlay to go' });
      }
      await app.waitForElement('[data-testid="result-grid"] .ht_master');
      const tabs = {
        // The first tabs; the strip scrolls to the others (checked below).
        tab: '#sql-editor-tabs .nav-item:nth-child(-n+4) .nav-link',
        run: '[data-testid="run-button"]',
        options: '#sql-console-options',
        countBadge: '[data-testid="count-badge"]',
        elapsed: '[data-testid="elapsed-badge"]',
      };
      const oneLine = () =>
        app.exec(`const links = [...document.querySelectorAll('#sql-editor-tabs .nav-link')];
          const tops = new Set(links.map((l) => Math.round(l.getBoundingClientRect().top)));
          const heights = links.map((l) => Math.round(l.getBoundingClientRect().height));
          const strip = document.getElementById('sql-editor-tabs').getBoundingClientRect();
          const grid = document.querySelector('[data-testid="result-grid"], .monaco-editor');
          return { tops: tops.size, heights, strip: strip.bottom, grid: grid ? grid.getBoundingClientRect().top : null,
                   gridBottom: grid ? grid.getBoundingClientRect().bottom : null };`);
      for (const size of SIZES) {
        await resize(app, size);
        await app.exec('document.getElementById("sql-editor-tabs").scrollTo(0, 0); return true');
        // The strip scrolls sideways to every tab, which then lies whole in the window.
        await screen(
          app,
          'console-results',
          size,
          {
            ...tabs,
            resultRows: '[data-testid="result-rows"]',
            grid: '[data-testid="result-grid"]',
          },
          { reachable: { tab: '#sql-editor-tabs .nav-link' } },
        );
        const line = await oneLine();
        check(line.tops === 1 && Math.max(...line.heights) === Math.min(...line.heights), `tab titles on more than one line: ${JSON.stringify(line)}`);
        check(line.grid >= line.strip - 0.5 && line.gridBottom <= size[1] + 0.5, `the grid is not between the tabs and the window's end: ${JSON.stringify(line)}`);
      }
      // The editor tab active: its black badge on the black active tab must stand out.
      await (await app.find('#sql-editor-tabs [role="tab"]')).click();
      await app.waitForElement('.monaco-editor .view-lines', 20000);
      for (const size of SIZES) {
        await resize(app, size);
        const shot = await screen(app, 'console-editor', size, { ...tabs, editing: '#sql-editor-tabs .nav-link.active .badge' });
        const rects = await app.exec(`const b = document.querySelector('#sql-editor-tabs .nav-link.active .badge').getBoundingClientRect();
          const t = document.querySelector('#sql-editor-tabs .nav-link.active').getBoundingClientRect();
          return { b: [b.left, b.top, b.right, b.bottom], t: [t.left, t.top, t.right, t.bottom] }`);
        const pixel = (x, y) => {
          const o = (Math.round(y) * shot.width + Math.round(x)) * 4;
          return [shot.pixels[o], shot.pixels[o + 1], shot.pixels[o + 2]];
        };
        const [bl, bt, br, bb] = rects.b;
        // The tab's own colour, beside the badge.
        const tabColour = pixel(bl - 3, (bt + bb) / 2);
        const differs = (p) => Math.abs(p[0] - tabColour[0]) + Math.abs(p[1] - tabColour[1]) + Math.abs(p[2] - tabColour[2]) > 60;
        // The badge's outline: its edge pixels, away from the text inside.
        const top = Math.floor(bt);
        const bottom = Math.ceil(bb) - 1;
        const edge = [];
        for (let x = bl + 4; x < br - 4; x += 2) {
          edge.push([0, 1, 2].some((d) => differs(pixel(x, top + d))), [0, 1, 2].some((d) => differs(pixel(x, bottom - d))));
        }
        const standingOut = edge.filter(Boolean).length / edge.length;
        check(standingOut > 0.8, `the editing badge does not stand out from its tab (${Math.round(standingOut * 100)}% of its edge, tab colour ${tabColour})`);
      }
    },
  ],
];
