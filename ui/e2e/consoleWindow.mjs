// The SQL console window as the console's end-to-end cases drive it: the sheet they start with,
// opening the console from the grid's toolbar, and typing into its editor as a user does.
import { Key } from 'selenium-webdriver';
import { writeTempFile } from './harness.mjs';
import { clickTool } from './gridPage.mjs';

// The program starts with one small sheet of two columns, its last cell empty.
export async function fruitSheet(dir) {
  return { args: [writeTempFile(dir, 'fruit.csv', '1,apple\r\n2,banana\r\n3,\r\n')] };
}

export const activeTitle = (app) =>
  app.exec(`const t = document.querySelector('#sql-editor-tabs [role="tab"].active'); return t ? t.textContent : null`);

// Monaco draws spaces as no-break spaces.
export const editorText = (app) =>
  app.exec(`const v = document.querySelector('.monaco-editor .view-lines');
            return v ? [...v.children].map((l) => l.textContent).join('\\n').replace(/\\u00a0/g, ' ') : null`);

// The WebDriver handles of the main window and of the console, and the switches between them.
export function consoleWindows() {
  const handles = { main: null, console: null };
  return {
    handles,
    showMain: (app) => app.driver.switchTo().window(handles.main),
    showConsole: (app) => app.driver.switchTo().window(handles.console),
  };
}

// Opens the console from the grid's toolbar (shown once the sheet given on the command line is
// loaded) and switches to it.
export async function openConsole(app, { handles }) {
  await app.driver.switchTo().window(handles.main);
  await app.waitForElement('[data-testid="tooltip-sql-exec"]', 30000);
  const before = await app.driver.getAllWindowHandles();
  await clickTool(app, 'tooltip-sql-exec');
  handles.console = await app.waitFor(
    async () => (await app.driver.getAllWindowHandles()).find((h) => !before.includes(h)),
    { timeout: 15000, message: 'the console window' },
  );
  await app.driver.switchTo().window(handles.console);
  await app.waitForPage();
  await app.waitForElement('.monaco-editor .view-lines', 20000);
}

// Replaces the editor's text by typing. Under load the driver can drop a long key sequence with
// a bare error; the text is then typed again from an emptied editor.
export async function typeQuery(app, query) {
  for (let attempt = 1; ; attempt++) {
    try {
      await typeOnce(app, query);
      return;
    } catch (e) {
      if (attempt === 3) throw e;
      // Keys the dropped sequence left pressed are let go first.
      await app.driver
        .actions()
        .clear()
        .catch(() => {});
    }
  }
}

async function typeOnce(app, query) {
  // A freshly mounted editor takes a moment before it accepts the focus; click until it has it.
  await app.waitFor(
    async () => {
      await (await app.waitForElement('.monaco-editor .view-lines', 20000)).click();
      return app.exec(`return !!(document.activeElement && document.activeElement.closest('.monaco-editor'))`);
    },
    { timeout: 15000, interval: 300, message: 'the editor to take the focus' },
  );
  await app.driver.actions().keyDown(Key.CONTROL).sendKeys('a').keyUp(Key.CONTROL).sendKeys(Key.DELETE).perform();
  await app.driver.actions().sendKeys(query).perform();
  // A suggestion list the editor may have opened while typing is closed, as a user would.
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await app.waitFor(async () => (await editorText(app)) === query, {
    timeout: 10000,
    message: `the editor to hold ${query} (now ${await editorText(app)})`,
  });
}
