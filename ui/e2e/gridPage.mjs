// Reading and driving the sheet grid of the main window from end-to-end tests.
import { Key } from 'selenium-webdriver';

export function check(condition, message) {
  if (!condition) throw new Error(message);
}

// A drawn page has more than a handful of colours and something besides its background.
export async function drawn(app, name) {
  const shot = await app.screenshot(name);
  check(shot.stats.distinctColors > 20, `${name}: only ${shot.stats.distinctColors} colours`);
  check(shot.stats.inkFraction > 0.02, `${name}: nearly blank (${shot.stats.inkFraction})`);
  return shot;
}

export async function activeTable(app) {
  return app.exec(
    `const tab = document.querySelector('.sheet-tab.active'); return tab ? tab.getAttribute('data-table') : null`,
  );
}

// The rendered rows of the grid (only the rows in view are rendered). The grid draws blanks
// as no-break spaces, since it keeps leading and trailing blanks; they are read back as blanks.
export function cellTexts(app) {
  return app.exec(`return [...document.querySelectorAll('.tab-pane.active .sheet-grid .ht_master .htCore tbody tr')]
    .map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent.replace(/\u00a0/g, ' ')))`);
}

export function rowHeaderTexts(app) {
  return app.exec(`return [...document.querySelectorAll('.tab-pane.active .sheet-grid .ht_clone_left .htCore tbody tr th')]
    .map((th) => th.textContent.trim())`);
}

export function rangeText(app) {
  return app.exec(
    `const el = document.querySelector('.tab-pane.active [data-testid="range-text"]'); return el ? el.textContent : null`,
  );
}

export async function waitForRange(app, text, timeout = 20000) {
  await app.waitFor(async () => (await rangeText(app)) === text, {
    timeout,
    message: `range text ${text} (now ${await rangeText(app)})`,
  });
  // The range text follows the page answer; the grid is rebuilt in the same step.
  await app.waitForFrame();
}

// The loading overlay covers the window while a page loads; a click waits for it to go.
export async function noOverlay(app) {
  await app.waitFor(async () => (await app.findAll('[data-testid="loading-overlay"]')).length === 0, {
    timeout: 20000,
    message: 'the loading overlay to go',
  });
}

export async function clickTool(app, id) {
  await noOverlay(app);
  // Views of other sheets with edits not applied stay mounted, hidden: the shown one is meant.
  const button = await app.find(`.tab-pane.active [data-testid="${id}"]`);
  await button.click();
}

// A dialog slides in; a click during the slide lands where the field was a moment ago. Waits
// until the dialog holding `css` has stopped moving and answers that element.
export async function openedDialog(app, css) {
  const element = await app.waitForElement(css);
  await app.waitFor(
    () =>
      app.exec(
        `const dialog = arguments[0].closest('.modal-dialog');
         return !!dialog && dialog.closest('.modal').classList.contains('show')
           && getComputedStyle(dialog).transform === 'none';`,
        element,
      ),
    { message: `the dialog of ${css} to finish opening` },
  );
  return element;
}

// The grid rebuilds its headers after each page answer, which can replace an element between
// finding it and clicking it; the lookup is then made again.
export async function clickFresh(app, find, what) {
  await app.waitFor(
    async () => {
      await (await find()).click();
      return true;
    },
    { message: what },
  );
}

// Typing into a selected cell replaces its text, as a user does; Enter commits.
export async function typeInto(app, row, col, text) {
  const cell = await app.find(
    `.tab-pane.active .ht_master .htCore tbody tr:nth-child(${row + 1}) td:nth-of-type(${col + 1})`,
  );
  await cell.click();
  await app.driver.actions().sendKeys(text).perform();
  await app.waitForElement('.handsontableInputHolder textarea');
  await app.driver.actions().sendKeys(Key.ENTER).perform();
}

// Opens the console from the grid's toolbar, switches to its window and answers its handle.
export async function openConsoleWindow(app, timeout = 20000) {
  const before = await app.driver.getAllWindowHandles();
  await clickTool(app, 'tooltip-sql-exec');
  const handle = await app.waitFor(
    async () => (await app.driver.getAllWindowHandles()).find((h) => !before.includes(h)),
    {
      timeout,
      message: 'the console window',
    },
  );
  await app.driver.switchTo().window(handle);
  return handle;
}
