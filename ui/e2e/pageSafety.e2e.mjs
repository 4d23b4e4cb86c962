// Text from outside never runs as script in the real window, and failures never cost edits or
// hide the dialogs: the page's content-security policy refuses inline script and handlers,
// markup in a sheet's first row taken as column names shows as text, our own style rules
// survive the build, a failed quick save keeps the pending edit, and an error toast leaves a
// dialog's buttons free.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { writeTempFile } from './harness.mjs';
import { cellTexts, check, clickTool, noOverlay, openedDialog, typeInto, waitForRange } from './gridPage.mjs';

export const timeout = 90000;

// Each would set window.__ran if the page ever read it as markup. The CSV reader keeps quote
// characters as they are, so the handlers need none.
const HOSTILE = [
  '<img src=x onerror=window.__ran=1>',
  '<svg onload=window.__ran=2>',
  '<b onmouseover=window.__ran=3>b</b>',
];

export async function launchOptions(dir) {
  const rows = [HOSTILE.join(','), '1,apple,red', '2,banana,yellow'].join('\r\n');
  return { args: [writeTempFile(dir, 'hostile.csv', `${rows}\r\n`)] };
}

const headerNames = (app) =>
  app.exec(
    `return [...document.querySelectorAll('.sheet-grid .ht_clone_top th .header-name')].map((e) => e.textContent)`,
  );

// Resolves once an image that cannot load has reported its error: by then the error handler of
// any such image put on the page earlier has had its turn.
const brokenImageSettled = (app) =>
  app.execAsync(`const done = arguments[arguments.length - 1];
    const probe = new Image();
    probe.addEventListener('error', () => done(true));
    probe.addEventListener('load', () => done(true));
    probe.src = '/no-such-image-' + Date.now() + '.png';`);

const applyButtonClass = (app) => app.find('[data-testid="tooltip-sql-update"]').then((b) => b.getAttribute('class'));

export const tests = [
  [
    'the page is served with a policy that refuses inline script, handlers and eval',
    async (app) => {
      await app.waitForElement('.sheet-grid .htCore tbody tr td');
      const report = await app.execAsync(`const done = arguments[arguments.length - 1];
        const violations = [];
        document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective || e.violatedDirective));
        const script = document.createElement('script');
        script.textContent = 'window.__inline = true;';
        document.head.appendChild(script);
        const div = document.createElement('div');
        div.setAttribute('onclick', 'window.__handler = true;');
        document.body.appendChild(div);
        div.click();
        div.remove();
        let evaluated = false;
        try { evaluated = (0, eval)('1 + 1') === 2; } catch { evaluated = false; }
        // Violation reports are queued as tasks.
        setTimeout(() => done({
          inline: window.__inline === true,
          handler: window.__handler === true,
          evaluated,
          violations,
          meta: !!document.querySelector('meta[http-equiv]'),
        }), 200);`);
      check(!report.inline, 'an injected inline script ran');
      check(!report.handler, 'an inline event handler ran');
      check(!report.evaluated, 'eval ran');
      check(
        report.violations.some((d) => d.startsWith('script-src')),
        `no violation reported: ${JSON.stringify(report.violations)}`,
      );
      // The policy comes with the page's answer, not from the page itself.
      check(!report.meta, 'a policy in the page');
    },
  ],
  [
    'our rules survive the build: tabs have no right margin and the grid always scrolls both ways',
    async (app) => {
      await app.waitForElement('.sheet-tab-nav .nav-item');
      const styles =
        await app.exec(`const holder = getComputedStyle(document.querySelector('.sheet-grid .ht_master .wtHolder'));
        return { margin: getComputedStyle(document.querySelector('.sheet-tab-nav .nav-item')).marginRight,
                 x: holder.overflowX, y: holder.overflowY };`);
      check(
        styles.margin === '0px' && styles.x === 'scroll' && styles.y === 'scroll',
        `styles ${JSON.stringify(styles)}`,
      );
    },
  ],
  [
    'markup of the first row, applied as column names, shows as text and runs nothing',
    async (app) => {
      await waitForRange(app, '1-3件');
      // Every element ever added to the grid's headers: markup read as HTML adds some, even if
      // it is replaced by text a moment later.
      await app.exec(`window.__markup = [];
        new MutationObserver((records) => {
          for (const r of records) for (const n of r.addedNodes) {
            if (n.nodeType !== 1) continue;
            for (const e of [n, ...n.querySelectorAll('*')]) if (/^(img|b)$/i.test(e.tagName) || e.tagName.toLowerCase() === 'svg' && !e.closest('button')) window.__markup.push(e.outerHTML);
          }
        }).observe(document.querySelector('.sheet-grid'), { subtree: true, childList: true });`);
      // The import's end describes the sheet again, which gives every column its default name:
      // names applied just before that description arrives are replaced, as they would be for a
      // user. The names are applied again then, a few times at most.
      let named = false;
      for (let attempt = 0; attempt < 3 && !named; attempt += 1) {
        await clickTool(app, 'tooltip-csv-options');
        await (await openedDialog(app, '.header-row-names')).click();
        await app.waitFor(
          async () =>
            JSON.stringify(
              await app.exec(`return [...document.querySelectorAll('.column-name')].map((e) => e.value)`),
            ) === JSON.stringify(HOSTILE),
          { message: 'the names from the first row in the dialog' },
        );
        await (await app.find('.apply-settings')).click();
        await app.waitFor(async () => (await app.findAll('.modal')).length === 0, { message: 'the dialog to close' });
        await noOverlay(app);
        named = await app
          .waitFor(async () => JSON.stringify(await headerNames(app)) === JSON.stringify(HOSTILE), { timeout: 5000 })
          .then(
            () => true,
            () => false,
          );
      }
      check(named, `the names in the headers (now ${JSON.stringify(await headerNames(app))})`);
      // Hovering the header would run a mouse-over handler.
      const header = (await app.findAll('.sheet-grid .ht_clone_top th .header-name'))[2];
      await app.driver.actions().move({ origin: header }).perform();
      await brokenImageSettled(app);
      await app.waitForFrame();
      const ran = await app.exec('return window.__ran ?? null');
      check(ran === null, `a handler from the sheet ran (${ran})`);
      const markup = await app.exec('return window.__markup');
      check(markup.length === 0, `markup reached the headers: ${JSON.stringify(markup)}`);
    },
  ],
  [
    'a failed quick save keeps the pending edit and the apply button',
    async (app, ctx) => {
      await noOverlay(app);
      await typeInto(app, 1, 1, 'pear');
      await app.waitFor(async () => (await applyButtonClass(app)).includes('bg-warning'), {
        message: 'the pending edit',
      });
      // A folder cannot be written as a file: the export worker fails and reports it.
      const folder = join(ctx.tempDir, 'not-a-file');
      mkdirSync(folder, { recursive: true });
      await app.scriptDialog('save', folder);
      await app.driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
      // With the edit pending, the save asks first; the stored values are written, the edit stays.
      await (await openedDialog(app, '[data-testid="pending-stored"]')).click();
      await app.waitForElement('.error-toast', 20000);
      // A reload would have started with the failure; give it the time of one page load.
      await app.waitForFrame();
      await noOverlay(app);
      await app.waitForFrame();
      check((await applyButtonClass(app)).includes('bg-warning'), 'the apply button went grey');
      check(
        !(await app.find('[data-testid="tooltip-sql-update"]').then((b) => b.getAttribute('disabled'))),
        'apply disabled',
      );
      const cells = await cellTexts(app);
      check(cells[1][1] === 'pear', `the edit is gone: ${JSON.stringify(cells[1])}`);
    },
  ],
  [
    'an error toast stays below an open dialog and leaves its buttons free',
    async (app, ctx) => {
      await app.waitForElement('.sheet-grid .htCore tbody tr td');
      await noOverlay(app);
      // A dropped folder cannot be imported: its failure shows as a toast.
      const folder = join(ctx.tempDir, 'a-folder');
      mkdirSync(folder, { recursive: true });
      await app.dropFiles([folder]);
      await app.waitFor(
        async () =>
          await app.exec(
            `return [...document.querySelectorAll('.error-toast')].some((t) => t.textContent.includes('a-folder'))`,
          ),
        { timeout: 20000, message: 'the toast of the dropped folder' },
      );
      await app.exec(
        `[...document.querySelectorAll('.sheet-grid .ht_clone_top th .header-wrapper')][0].querySelectorAll('button')[2].click()`,
      );
      const add = await openedDialog(app, '.sort-filter-dialog .add-first-condition');
      const free = async (element) =>
        app.exec(
          `const r = arguments[0].getBoundingClientRect();
          const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          return !!hit && arguments[0].contains(hit);`,
          element,
        );
      check(await free(add), '最初の条件を追加 is covered');
      check(await free(await app.find('.apply-sort-filter')), '適用 is covered');
      await add.click();
      await app.waitForElement('.filter-condition');
      await (await app.find('.sort-filter-dialog .btn-close')).click();
      await app.waitFor(async () => (await app.findAll('.modal')).length === 0, { message: 'the dialog to close' });
    },
  ],
];
