// The screens before and around the sheets, as the user sees them at the window's default size
// (800x600) and at its smallest (800x480): the start screen, the new sheet dialog, a sheet that
// could not be read and the sheet menu. One screenshot each in ui/e2e/artifacts
// (screen-<name>-<width>x<height>.png), and for each the rectangles of its controls, checked as
// screenLayout.mjs says. The sheet's own screens are in sheetScreens.e2e.mjs, the page's fonts
// in fonts.e2e.mjs.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { writeTempFile } from './harness.mjs';
import { check, drawn, openedDialog } from './gridPage.mjs';
import { layoutProblems } from './pageScripts/layout.js';
import { SIZES, calm, closeDialog, dialogControls, resize, screen, typeIntoField } from './screenLayout.mjs';

export const timeout = 180000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const tests = [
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
        await app.waitFor(async () => (await top()) > 0, {
          timeout: 3000,
          message: 'the wheel to scroll the start screen',
        });
        await app.exec('document.querySelector(".start-screen").scrollTo(0, 0); return true');
        await app.driver.actions().sendKeys(Key.PAGE_DOWN).perform();
        await app.waitFor(async () => (await top()) > 0, {
          timeout: 3000,
          message: 'Page Down to scroll the start screen',
        });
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
      await typeIntoField(app, '#new-sheet-columns', Key.BACK_SPACE);
      check(
        (await app.exec('return document.querySelector("#new-sheet-columns").value')) === '',
        'the cleared field is not empty',
      );
      await (await app.find('#new-sheet-columns')).sendKeys('20');
      check(
        (await app.exec('return document.querySelector("#new-sheet-columns").value')) === '20',
        'Backspace then 20 is not 20',
      );
      await typeIntoField(app, '#new-sheet-columns', '120');
      await (await app.find('.modal .modal-footer .btn-primary')).click();
      await app.waitForElement('#new-sheet-columns.is-invalid');
      await screen(
        app,
        'dialog-new-sheet-refused',
        SIZES[1],
        dialogControls('.modal', {
          field: '#new-sheet-columns',
          message: '#new-sheet-columns-hint.count-error',
        }),
      );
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
      await app.waitFor(async () => (await app.findAll('.sheet-tab .sheet-tab-failed')).length === 1, {
        message: 'the failed tab',
      });
      await app.waitForElement('.error-toast');
      // The failed sheet made active from its tab, under the toast or not.
      await app.exec(
        `[...document.querySelectorAll('.sheet-tab')].find((t) => t.querySelector('.sheet-tab-failed')).click(); return true`,
      );
      await app.waitForElement('.failed-sheet');
      const view = await app.exec('return document.querySelector(".failed-sheet").textContent');
      check(
        view.includes('ファイルを読み込めませんでした。') && view.includes('not-a-file.csv'),
        `the failed view reads ${view}`,
      );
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
      await app.waitFor(async () => (await app.findAll('.error-toast')).length === 0, {
        message: 'the toast to close',
      });
      await app.exec(
        `[...document.querySelectorAll('.sheet-tab')].find((t) => t.querySelector('.sheet-tab-failed')).querySelector('.sheet-tab-close').dispatchEvent(new MouseEvent('click', { bubbles: true })); return true`,
      );
      await app.waitFor(async () => (await app.findAll('.sheet-tab')).length === 1, {
        message: 'the failed tab to close',
      });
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
      await app.waitFor(async () => (await app.findAll('.sheet-tab')).length === 23, {
        timeout: 30000,
        message: '23 tabs',
      });
      await app.waitFor(async () => (await app.findAll('.sheet-tab .spinner')).length === 0, {
        timeout: 30000,
        message: 'every sheet loaded',
      });
      await app.waitFor(async () => (await app.findAll('.loading-toast')).length === 0, {
        message: 'the loading toasts to go',
      });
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
        check(
          menu.top >= -0.5 && menu.bottom <= size[1] + 0.5,
          `the menu lies outside the window: ${JSON.stringify(menu)}`,
        );
        check(menu.scrolls && menu.activeInView, `the menu: ${JSON.stringify(menu)}`);
        await drawn(app, `screen-sheet-menu-${size[0]}x${size[1]}`);
        // Every item can be reached: the first one, scrolled to, takes the click at its centre.
        await app.exec('document.querySelector(".sheet-menu.show").scrollTo(0, 0); return true');
        await app.waitForFrame();
        const first = await app.run(layoutProblems, { firstItem: '.sheet-menu.show .sheet-menu-item' }, 0);
        check(first.length === 0, first.join('\n'));
        // The button's tooltip covers none of the items.
        await app.driver
          .actions()
          .move({ origin: await app.find('.sheet-menu-button') })
          .perform();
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
        await app.waitFor(async () => (await app.findAll('.sheet-menu.show')).length === 0, {
          message: 'the menu to close',
        });
      }
      // Back to the start screen for the tests after this one.
      while ((await app.findAll('.sheet-tab-close')).length > 0) {
        const before = (await app.findAll('.sheet-tab')).length;
        await app.exec(
          `document.querySelector('.sheet-tab-close').dispatchEvent(new MouseEvent('click', { bubbles: true })); return true`,
        );
        await app.waitFor(async () => (await app.findAll('.sheet-tab')).length < before, { message: 'a tab to close' });
      }
      await app.waitForElement('.start-screen');
    },
  ],
];
