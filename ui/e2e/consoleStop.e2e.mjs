// A console query that never ends, in the real program: while it runs both windows are
// served (the main window paints, its dialogs open and close, the layer's own commands
// answer, a page it asks for waits under its overlay), the console's stop control ends it
// with the error tab, and closing the console window ends it too, so that the next command
// runs.
import { activeTitle, consoleWindows, fruitSheet, openConsole, typeQuery } from './consoleWindow.mjs';
import { cellTexts, check, clickTool, noOverlay, openedDialog } from './gridPage.mjs';

export const timeout = 90000;

export const launchOptions = fruitSheet;

const NEVER_ENDS = 'WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r';
const windowPair = consoleWindows();
const { handles } = windowPair;

// Frames the page painted in `ms` milliseconds, by its own clock.
const framesIn = (app, ms) =>
  app.execAsync(
    `const [ms, done] = [arguments[0], arguments[arguments.length - 1]];
     let count = 0;
     const start = performance.now();
     const tick = () => { count++; if (performance.now() - start < ms) requestAnimationFrame(tick); else done(count); };
     requestAnimationFrame(tick);`,
    ms,
  );

// Starts the never-ending query with the run button and waits for its stop control.
async function startForever(app) {
  await (await app.find('[data-testid="run-button"]')).click();
  await app.waitForElement('[data-testid="stop-button"]', 10000);
}

export const tests = [
  [
    'while a query that never ends runs, the main window paints and its dialogs open and close',
    async (app) => {
      handles.main = await app.driver.getWindowHandle();
      await openConsole(app, windowPair);
      await typeQuery(app, NEVER_ENDS);
      await startForever(app);

      await app.driver.switchTo().window(handles.main);
      const frames = await framesIn(app, 1000);
      check(frames >= 20, `the main window painted ${frames} frames in a second`);
      // The layer's own commands are served meanwhile.
      const version = await app.invoke('plugin:app|version');
      check(typeof version.ok === 'string', `the version: ${JSON.stringify(version)}`);
      for (let round = 0; round < 2; round++) {
        await clickTool(app, 'tooltip-csv-options');
        await openedDialog(app, '.advanced-settings-dialog .table-name');
        await (await app.find('.advanced-settings-dialog .btn-close')).click();
        await app.waitFor(async () => (await app.findAll('.modal')).length === 0, { message: 'the dialog to close' });
      }
      // A page asked for now waits behind the query: the grid shows its overlay, and the
      // window goes on painting under it (slowly: the overlay's blur is drawn in software
      // here), where a window that waited on the core would paint nothing.
      await clickTool(app, 'tooltip-sql-select');
      await app.waitForElement('[data-testid="loading-overlay"]', 10000);
      const framesWaiting = await framesIn(app, 2000);
      check(framesWaiting >= 2, `the main window painted ${framesWaiting} frames in two seconds while its page waited`);
      // The query still runs: the console still offers to stop it.
      await app.driver.switchTo().window(handles.console);
      check((await app.findAll('[data-testid="stop-button"]')).length === 1, 'the stop control went');
    },
  ],
  [
    'the stop control ends the query and the console shows the error tab',
    async (app) => {
      await app.driver.switchTo().window(handles.console);
      await (await app.find('[data-testid="stop-button"]')).click();
      await app.waitFor(async () => (await activeTitle(app)) === 'エラー', {
        timeout: 15000,
        message: 'the error tab',
      });
      const text = await app.exec(`return document.querySelector('[data-testid="query-error"]').textContent`);
      check(text === 'interrupted', `the error text: ${text}`);
      check((await app.findAll('[data-testid="loading-overlay"]')).length === 0, 'the overlay stayed');
      // The connection is free again: the next query answers, and the main window's page that
      // waited behind the stopped query is shown.
      const next = await app.invoke('invoke_query_console', { query: "SELECT 'free'" });
      check(JSON.stringify(next.ok) === '[["free"]]', `the next query: ${JSON.stringify(next)}`);
      await app.driver.switchTo().window(handles.main);
      await noOverlay(app);
      check((await cellTexts(app))[0]?.includes('apple'), `the page: ${JSON.stringify(await cellTexts(app))}`);
    },
  ],
  [
    'closing the console window while its query runs ends the query',
    async (app) => {
      await app.driver.switchTo().window(handles.console);
      await (await app.find('#sql-editor-tabs [role="tab"]')).click();
      await app.waitForElement('.monaco-editor .view-lines', 20000);
      await typeQuery(app, NEVER_ENDS);
      await startForever(app);
      await app.driver.close();
      await app.driver.switchTo().window(handles.main);
      await app.waitFor(async () => (await app.driver.getAllWindowHandles()).length === 1, {
        message: 'the console window to close',
      });
      // Sent after the close, it would wait for good behind a query that still ran.
      const next = await app.invoke('invoke_query_console', { query: "SELECT 'after close'" });
      check(JSON.stringify(next.ok) === '[["after close"]]', `the next query: ${JSON.stringify(next)}`);
    },
  ],
];
