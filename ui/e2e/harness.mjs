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
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder, By, Capabilities, until } from 'selenium-webdriver';
import { decodePng, imageStats } from './png.mjs';

export { By, until };
export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const ARTIFACTS = join(ROOT, 'ui/e2e/artifacts');
export const PROGRAM = process.env.GRIDLARK_BINARY || join(ROOT, 'build/gridlark');
export const APP_ORIGIN = 'app://localhost';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function withTimeout(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms: ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, limit]);
  } finally {
    clearTimeout(timer);
  }
}

// Polls `check` until it answers something truthy; answers that value.
export async function waitFor(check, { timeout = 10000, interval = 100, message = 'condition' } = {}) {
  const deadline = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (e) {
      lastError = e;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out after ${timeout} ms waiting for ${message}${lastError ? `: ${lastError.message}` : ''}`);
    }
    await sleep(interval);
  }
}

export function makeTempDir(prefix = 'gridlark-e2e-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

export function writeTempFile(dir, name, content) {
  const path = join(dir, name);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, content);
  return path;
}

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

function startProcess(command, args, env) {
  // Its own process group, so that close() ends it with everything it started.
  const child = spawn(command, args, { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const keep = (chunk) => {
    output = (output + chunk.toString()).slice(-20000);
  };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const exited = new Promise((r) => child.on('exit', (code, signal) => r({ code, signal })));
  const proc = { child, exited, output: () => output };
  started.add(proc);
  exited.then(() => started.delete(proc));
  child.on('error', (e) => keep(`\n${command}: ${e.message}\n`));
  return proc;
}

async function stopProcess(proc, ms = 3000) {
  if (!proc || proc.child.exitCode !== null || proc.child.signalCode !== null) return;
  try {
    process.kill(-proc.child.pid, 'SIGTERM');
  } catch {
    return;
  }
  const done = await Promise.race([proc.exited.then(() => true), sleep(ms).then(() => false)]);
  if (!done) {
    try {
      process.kill(-proc.child.pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
    await Promise.race([proc.exited, sleep(ms)]);
  }
}

// Everything started here goes when this process goes, however it ends.
const started = new Set();
function killStarted() {
  for (const proc of started) {
    try {
      process.kill(-proc.child.pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
  }
  started.clear();
}
process.on('exit', killStarted);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => {
    killStarted();
    process.exit(128 + (signal === 'SIGINT' ? 2 : signal === 'SIGTERM' ? 15 : 1));
  });
}

// One X server per run; its display number is chosen among free ones.
let xserver = null;
export async function startDisplay() {
  if (xserver) return xserver.display;
  for (let n = 90 + (process.pid % 100); n < 400; n++) {
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const proc = startProcess('Xvfb', [`:${n}`, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], process.env);
    const up = await waitFor(() => existsSync(`/tmp/.X11-unix/X${n}`) || proc.child.exitCode !== null, {
      timeout: 10000,
      message: 'Xvfb',
    }).catch(() => false);
    if (up && proc.child.exitCode === null) {
      xserver = { proc, display: `:${n}` };
      return xserver.display;
    }
    await stopProcess(proc);
  }
  throw new Error('no free X display for Xvfb');
}

export async function stopDisplay() {
  if (!xserver) return;
  await stopProcess(xserver.proc);
  xserver = null;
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
    return withTimeout(this.driver.executeAsyncScript(script, ...args), 35000, `async script: ${String(script).slice(0, 80)}`);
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

  // Native windows (the real dialogs) under the test display, through xdotool.
  xdotool(...args) {
    return execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: this.display }, timeout: 10000 })
      .toString()
      .trim();
  }

  // The X window id of the first window titled exactly `title`, once it is shown.
  nativeWindow(title, timeout = 10000) {
    const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
    return waitFor(
      () => {
        try {
          return this.xdotool('search', '--onlyvisible', '--name', pattern).split('\n')[0] || null;
        } catch {
          return null; // xdotool exits 1 while nothing matches
        }
      },
      { timeout, message: `a window titled ${title}` },
    );
  }

  // Keys (xdotool names: "Return", "Escape", "ctrl+l") or text typed into a native window.
  keys(windowId, ...names) {
    this.xdotool('windowfocus', '--sync', windowId);
    this.xdotool('key', '--window', windowId, ...names);
  }

  typeText(windowId, text) {
    this.xdotool('windowfocus', '--sync', windowId);
    this.xdotool('type', '--window', windowId, '--delay', '20', text);
  }

  // Finds the window titled `title` and sends it keys (and text first, if given). A dialog may
  // replace its X window while it settles, so a vanished window is looked up again.
  async inWindow(title, { text, keys = [] } = {}) {
    let lastError;
    for (let attempt = 0; attempt < 5; attempt++) {
      try {
        const id = await this.nativeWindow(title);
        if (text) {
          this.typeText(id, text);
          await new Promise((r) => setTimeout(r, 300));
        }
        if (keys.length) this.keys(id, ...keys);
        return;
      } catch (e) {
        lastError = e;
        await new Promise((r) => setTimeout(r, 300));
      }
    }
    throw lastError;
  }

  // Drags `paths` from a small helper window (tools/drag_source.c, built on first use) and
  // drops them at `to` (screen coordinates; the main window sits at the top left), so the drop
  // goes through the window system's drag and drop like a user's.
  async dragFiles(paths, { to = { x: 400, y: 300 } } = {}) {
    const source = join(ROOT, 'ui/e2e/tools/drag_source.c');
    const binary = join(ARTIFACTS, 'drag_source');
    if (!existsSync(binary) || statSync(binary).mtimeMs < statSync(source).mtimeMs) {
      mkdirSync(ARTIFACTS, { recursive: true });
      const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0']).toString().trim().split(/\s+/);
      execFileSync('cc', ['-O1', '-o', binary, source, ...flags], { timeout: 60000 });
    }
    const helper = startProcess(binary, paths, { ...process.env, DISPLAY: this.display, GSETTINGS_BACKEND: 'memory', NO_AT_BRIDGE: '1' });
    const pause = (ms) => new Promise((r) => setTimeout(r, ms));
    try {
      const id = await this.nativeWindow('drag-source');
      const from = { x: 1100, y: 160 }; // inside the helper, which places itself at 1000,100
      this.xdotool('mousemove', String(from.x), String(from.y));
      await pause(200);
      this.xdotool('mousedown', '1');
      await pause(200);
      const steps = 20;
      for (let i = 1; i <= steps; i++) {
        const x = Math.round(from.x + ((to.x - from.x) * i) / steps);
        const y = Math.round(from.y + ((to.y - from.y) * i) / steps);
        this.xdotool('mousemove', String(x), String(y));
        await pause(40);
      }
      await pause(300);
      this.xdotool('mouseup', '1');
      await pause(300);
      return id;
    } finally {
      await stopProcess(helper);
    }
  }

  // Asks the native window `windowId` to close as the window manager does for its close
  // button (tools/close_request.c, built on first use).
  requestClose(windowId) {
    const source = join(ROOT, 'ui/e2e/tools/close_request.c');
    const binary = join(ARTIFACTS, 'close_request');
    if (!existsSync(binary) || statSync(binary).mtimeMs < statSync(source).mtimeMs) {
      mkdirSync(ARTIFACTS, { recursive: true });
      execFileSync('cc', ['-O1', '-o', binary, source, '-lX11'], { timeout: 60000 });
    }
    execFileSync(binary, [String(windowId)], { env: { ...process.env, DISPLAY: this.display }, timeout: 10000 });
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
      async () => this.exec('return document.readyState === "complete" && !!window.__wv && !!document.getElementById("root")'),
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
