// End-to-end harness: starts Xvfb and WebKitWebDriver, and through WebDriver the real program
// (build/gridlark --automation <args>), then drives its pages. Every step has a time limit,
// so a hang fails a test instead of blocking the run; close() ends what launch() started.
//
//   const app = await launch({ args: ['/tmp/a.csv'] });
//   await app.invoke('invoke_init')            -> { ok: [...] } or { err: '...' }
//   await app.exec('return document.title')    (WebDriver executeScript)
//   await app.screenshot()                     -> { png, width, height, pixels, stats }
//   await app.waitFor(async () => ..., { timeout, message })
//   await app.close()
//
// This file holds the WebDriver session (launch() and App); its parts live in harness/: the
// time limits (wait.mjs), the paths and temporary files (paths.mjs), the processes it starts
// (processes.mjs), the X server (display.mjs), the native windows through xdotool
// (nativeWindows.mjs) and the C helpers they use (tools.mjs). Everything the tests take from
// the harness is exported from here.
import { mkdirSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { Builder, By, Capabilities, until } from 'selenium-webdriver';
import { startDisplay, stopDisplay } from './harness/display.mjs';
import * as native from './harness/nativeWindows.mjs';
import { APP_ORIGIN, ARTIFACTS, PROGRAM, ROOT, makeTempDir, writeTempFile } from './harness/paths.mjs';
import { startProcess, stopProcess } from './harness/processes.mjs';
import { waitFor, withTimeout } from './harness/wait.mjs';
import { decodePng, imageStats } from './png.mjs';

export { By, until };
export {
  APP_ORIGIN,
  ARTIFACTS,
  PROGRAM,
  ROOT,
  makeTempDir,
  writeTempFile,
  startDisplay,
  stopDisplay,
  waitFor,
  withTimeout,
};

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

// `program`: another build of the program (a benchmark's baseline); this build by default.
export async function launch({ args = [], env = {}, timeout = 30000, program = PROGRAM } = {}) {
  if (!existsSync(program)) throw new Error(`${program} does not exist: build the program first`);
  const display = await startDisplay();
  const port = await freePort();
  const childEnv = {
    ...process.env,
    DISPLAY: display,
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
    ...env,
  };
  const driverProc = startProcess('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], childEnv);
  const server = `http://127.0.0.1:${port}`;
  try {
    await waitFor(
      async () => {
        if (driverProc.child.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${driverProc.output()}`);
        const res = await fetch(`${server}/status`);
        return res.ok;
      },
      { timeout: 10000, message: 'WebKitWebDriver' },
    );
    const caps = new Capabilities();
    caps.set('browserName', 'Gridlark');
    caps.set('webkitgtk:browserOptions', { binary: program, args: ['--automation', ...args] });
    const driver = await withTimeout(
      new Builder().usingServer(server).withCapabilities(caps).build(),
      timeout,
      'starting the WebDriver session',
    );
    await driver.manage().setTimeouts({ script: 30000, pageLoad: 30000, implicit: 0 });
    const app = new App(driver, driverProc, display);
    await app.waitForPage();
    return app;
  } catch (e) {
    await stopProcess(driverProc);
    e.message += `\n--- WebKitWebDriver and program output ---\n${driverProc.output()}`;
    throw e;
  }
}

export class App {
  constructor(driver, driverProc, display) {
    this.driver = driver;
    this.driverProc = driverProc;
    this.display = display;
  }

  // The program's (and the driver's) recent standard output and error.
  output() {
    return this.driverProc.output();
  }

  exec(script, ...args) {
    return withTimeout(this.driver.executeScript(script, ...args), 30000, `script: ${String(script).slice(0, 80)}`);
  }

  execAsync(script, ...args) {
    return withTimeout(
      this.driver.executeAsyncScript(script, ...args),
      35000,
      `async script: ${String(script).slice(0, 80)}`,
    );
  }

  // Runs `fn`, a function of a page-script module (pageScripts/), in the page with `args` and
  // answers its result; the function is sent as its source, so it may use only its arguments
  // and the page's globals.
  run(fn, ...args) {
    return this.exec(`return (${fn}).apply(null, arguments)`, ...args);
  }

  // The same for a function that answers a promise; a rejection answers { error: text }.
  runAsync(fn, ...args) {
    return this.execAsync(
      `const done = arguments[arguments.length - 1];
       const args = [].slice.call(arguments, 0, -1);
       Promise.resolve()
         .then(() => (${fn}).apply(null, args))
         .then(done, (e) => done({ error: String(e) }));`,
      ...args,
    );
  }

  // Calls a command from the page through the layer's channel; { ok: answer } or { err: text }.
  invoke(command, args = {}) {
    return this.execAsync(
      `const done = arguments[arguments.length - 1];
       window.__wv.invoke(arguments[0], arguments[1]).then(
         (ok) => done({ ok: ok === undefined ? null : ok }),
         (err) => done({ err: String(err) }));`,
      command,
      args,
    );
  }

  // Under automation: the next answer of a dialog ("open", "save", "message", "confirm") or
  // of the clipboard ("clipboard").
  async scriptDialog(kind, answer) {
    const r = await this.invoke('plugin:automation|script_dialog', { kind, answer });
    if (r.err) throw new Error(r.err);
  }

  // What the page asked of the dialogs and the clipboard so far: [{ kind, args }].
  async dialogRequests() {
    const r = await this.invoke('plugin:automation|dialog_requests');
    if (r.err) throw new Error(r.err);
    return r.ok;
  }

  // Under automation: files dropped on a window (this one unless `label` is given), delivered
  // as the native drop delivers them.
  async dropFiles(paths, label) {
    const r = await this.invoke('plugin:automation|drop_files', label ? { paths, label } : { paths });
    if (r.err) throw new Error(r.err);
  }

  // Native windows (the real dialogs) under the test display, through xdotool: see
  // harness/nativeWindows.mjs.
  xdotool(...args) {
    return native.xdotool(this.display, ...args);
  }

  nativeWindow(title, timeout = 10000) {
    return native.nativeWindow(this.display, title, timeout);
  }

  keys(windowId, ...names) {
    native.keys(this.display, windowId, ...names);
  }

  typeText(windowId, text) {
    native.typeText(this.display, windowId, text);
  }

  inWindow(title, options) {
    return native.inWindow(this.display, title, options);
  }

  dragFiles(paths, options) {
    return native.dragFiles(this.display, paths, options);
  }

  requestClose(windowId) {
    native.requestClose(this.display, windowId);
  }

  // Resolves after the page has drawn two more frames, so a screenshot shows the latest state.
  waitForFrame() {
    return this.execAsync(
      `const done = arguments[arguments.length - 1];
       requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`,
    );
  }

  async waitForPage(timeout = 20000) {
    await waitFor(
      async () =>
        this.exec('return document.readyState === "complete" && !!window.__wv && !!document.getElementById("root")'),
      { timeout, message: 'the page to load' },
    );
  }

  // Navigates this window to a path of the application (e.g. "/editor/sql").
  async open(path) {
    await withTimeout(this.driver.get(`${APP_ORIGIN}${path}`), 30000, `loading ${path}`);
    await this.waitForPage();
  }

  async screenshot(name) {
    await this.waitForFrame();
    const base64 = await withTimeout(this.driver.takeScreenshot(), 20000, 'screenshot');
    const png = Buffer.from(base64, 'base64');
    if (name) {
      mkdirSync(ARTIFACTS, { recursive: true });
      writeFileSync(join(ARTIFACTS, `${name}.png`), png);
    }
    const image = decodePng(png);
    return { png, ...image, stats: imageStats(image) };
  }

  find(css) {
    return withTimeout(this.driver.findElement(By.css(css)), 15000, `find ${css}`);
  }

  findAll(css) {
    return withTimeout(this.driver.findElements(By.css(css)), 15000, `find all ${css}`);
  }

  async waitForElement(css, timeout = 15000) {
    return withTimeout(this.driver.wait(until.elementLocated(By.css(css)), timeout), timeout + 1000, `wait for ${css}`);
  }

  waitFor(check, options) {
    return waitFor(check, options);
  }

  windowRect() {
    return withTimeout(this.driver.manage().window().getRect(), 10000, 'window rect');
  }

  setWindowRect(rect) {
    return withTimeout(this.driver.manage().window().setRect(rect), 10000, 'set window rect');
  }

  // Switches WebDriver to the window whose page has this layer label; answers true if found.
  async switchToWindow(label, timeout = 10000) {
    return waitFor(
      async () => {
        for (const handle of await this.driver.getAllWindowHandles()) {
          await this.driver.switchTo().window(handle);
          const found = await this.exec('return window.__wv ? window.__wv.label : null').catch(() => null);
          if (found === label) return true;
        }
        return false;
      },
      { timeout, message: `window ${label}` },
    );
  }

  async close() {
    try {
      await withTimeout(this.driver.quit(), 10000, 'ending the WebDriver session');
    } catch {
      /* the driver goes below either way */
    }
    await stopProcess(this.driverProc);
  }
}
