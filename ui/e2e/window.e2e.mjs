// The program's window, its embedded page and the command channel, seen from the page.
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { clickTool, openConsoleWindow, openedDialog, typeInto, waitForRange } from './gridPage.mjs';

let startPaths = [];

export async function launchOptions(tempDir) {
  startPaths = [join(tempDir, 'first.csv'), join(tempDir, 'second file.csv')];
  for (const p of startPaths) writeFileSync(p, 'a,b\n1,2\n');
  return { args: startPaths };
}

// Fetches a path of the application from the page: status, content type and the body's
// length and first bytes.
const fetchFromPage = (app, path) =>
  app.execAsync(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0]).then(async (r) => {
       const bytes = new Uint8Array(await r.arrayBuffer());
       done({ status: r.status, type: r.headers.get('content-type'), length: bytes.length,
              head: Array.from(bytes.slice(0, 24)), text: new TextDecoder().decode(bytes.slice(0, 4000)) });
     }, (e) => done({ error: String(e) }));`,
    path,
  );

export const tests = [
  [
    'the main window opens at 800x600 and cannot be made smaller than 800x480',
    async (app) => {
      const rect = await app.windowRect();
      assert.equal(rect.width, 800);
      assert.equal(rect.height, 600);
      await app.setWindowRect({ width: 500, height: 300 });
      const small = await app
        .waitFor(
          async () => {
            const r = await app.windowRect();
            return r.height !== 600 || r.width !== 800 ? r : null;
          },
          { timeout: 3000, message: 'the window to take its smallest size' },
        )
        .catch(async () => app.windowRect());
      assert.equal(small.width, 800, `width after shrinking: ${small.width}`);
      assert.equal(small.height, 480, `height after shrinking: ${small.height}`);
      await app.setWindowRect({ width: 1000, height: 700 });
      const big = await app.waitFor(
        async () => {
          const r = await app.windowRect();
          return r.width === 1000 ? r : null;
        },
        { timeout: 3000, message: 'the window to grow' },
      );
      assert.equal(big.height, 700);
      await app.setWindowRect({ width: 800, height: 600 });
    },
  ],
  [
    'the page renders: title, root, and a screenshot with content',
    async (app) => {
      assert.equal(await app.exec('return document.title'), 'Gridlark v0.7.0');
      assert.equal(await app.exec('return location.origin + location.pathname'), 'app://localhost/');
      assert.equal(await app.exec('return document.documentElement.lang'), 'ja');
      await app.waitFor(async () => app.exec('return document.getElementById("root").childElementCount > 0'), {
        message: 'the interface to draw into #root',
      });
      const shot = await app.screenshot('window-main');
      assert.ok(shot.width >= 790 && shot.height >= 400, `screenshot ${shot.width}x${shot.height}`);
      assert.ok(shot.stats.distinctColors > 20, `only ${shot.stats.distinctColors} colours: blank page?`);
      assert.ok(shot.stats.inkFraction > 0.01, `ink fraction ${shot.stats.inkFraction}: blank page?`);
    },
  ],
  [
    'routes that name no file are answered with the page; assets carry their content types',
    async (app) => {
      const page = await fetchFromPage(app, '/index.html');
      assert.equal(page.status, 200);
      assert.match(page.type, /^text\/html/);
      assert.match(page.text, /<div id="root">/);
      for (const path of ['/', '/editor/sql', '/no/such/route', '/editor']) {
        const other = await fetchFromPage(app, path);
        assert.equal(other.status, 200, path);
        assert.match(other.type, /^text\/html/, path);
        assert.equal(other.length, page.length, `${path} is not the page`);
        assert.equal(other.text, page.text, `${path} is not the page`);
      }
      const scripts = await app.exec(
        'return Array.from(document.querySelectorAll("script[src],link[rel=stylesheet]")).map((e) => e.src || e.href)',
      );
      assert.ok(scripts.length >= 2, `script and style sheet of the page: ${scripts}`);
      for (const url of scripts) {
        const asset = await fetchFromPage(app, new URL(url).pathname);
        assert.equal(asset.status, 200, url);
        assert.match(asset.type, url.endsWith('.css') ? /^text\/css/ : /^text\/javascript/, url);
        assert.ok(asset.length > 1000, `${url} has ${asset.length} bytes`);
      }
    },
  ],
  [
    '"/favicon.png" is the 128x128 picture',
    async (app) => {
      const icon = await fetchFromPage(app, '/favicon.png');
      assert.equal(icon.status, 200);
      assert.equal(icon.type, 'image/png');
      assert.deepEqual(icon.head.slice(0, 8), [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
      const size = await app.execAsync(
        `const done = arguments[arguments.length - 1];
         const img = new Image();
         img.onload = () => done([img.naturalWidth, img.naturalHeight]);
         img.onerror = () => done(null);
         img.src = '/favicon.png';`,
      );
      assert.deepEqual(size, [128, 128]);
    },
  ],
  [
    'an unknown command is rejected with "Command <name> not found"',
    async (app) => {
      assert.deepEqual(await app.invoke('invoke_nothing', {}), { err: 'Command invoke_nothing not found' });
      assert.deepEqual(await app.invoke('plugin:app|nothing', {}), { err: 'Command plugin:app|nothing not found' });
      // The names are exact.
      assert.deepEqual(await app.invoke('INVOKE_INIT', {}), { err: 'Command INVOKE_INIT not found' });
    },
  ],
  [
    'invoke_init answers the paths the program was started with, without the automation switch',
    async (app) => {
      assert.deepEqual(await app.invoke('invoke_init'), { ok: startPaths });
    },
  ],
  [
    'a clipboard write is refused while the version, title and window list are answered',
    async (app) => {
      const write = await app.invoke('plugin:clipboard-manager|write_text', { text: 'x' });
      assert.equal(write.err, 'Command plugin:clipboard-manager|write_text not allowed for window "main"');
      for (const cmd of ['plugin:dialog|message', 'plugin:dialog|confirm', 'plugin:dialog|ask']) {
        const r = await app.invoke(cmd, { message: 'x' });
        assert.ok(r.err, `${cmd} answered ${JSON.stringify(r)}`);
      }
      assert.deepEqual(await app.invoke('plugin:app|version'), { ok: '0.7.0' });
      assert.deepEqual(await app.invoke('plugin:window|set_title', { title: 'Gridlark e2e' }), { ok: null });
      const windows = await app.invoke('plugin:window|get_all_windows');
      assert.deepEqual(
        windows.ok.find((w) => w.label === 'main'),
        { label: 'main', title: 'Gridlark e2e' },
      );
      assert.equal(await app.driver.getTitle(), 'Gridlark v0.7.0');
      const dir = await app.invoke('plugin:path|resolve_directory', { directory: 'Document' });
      assert.ok(typeof dir.ok === 'string' && dir.ok.startsWith('/'), JSON.stringify(dir));
    },
  ],
  [
    'window.alert and window.confirm go to the dialog commands, which the capability refuses',
    async (app) => {
      const r = await app.execAsync(
        `const done = arguments[arguments.length - 1];
         const alertIsNative = /\\[native code\\]/.test(String(window.alert));
         Promise.resolve(window.confirm('sure?')).then(
           (v) => done({ alertIsNative, confirmed: v }),
           (e) => done({ alertIsNative, err: String(e) }));`,
      );
      assert.equal(r.alertIsNative, false);
      assert.equal(r.err, 'Command plugin:dialog|confirm not allowed for window "main"');
    },
  ],
  [
    'events reach listeners of the page until they stop listening',
    async (app) => {
      const r = await app.execAsync(
        `const done = arguments[arguments.length - 1];
         (async () => {
           const got = [];
           const stop = await window.__wv.listen('e2e-ping', (e) => got.push(e.payload));
           await window.__wv.invoke('plugin:event|emit', { event: 'e2e-ping', payload: { n: 1, s: 'ü' } });
           for (let i = 0; i < 50 && got.length < 1; i++) await new Promise((r) => setTimeout(r, 20));
           await stop();
           await window.__wv.invoke('plugin:event|emit', { event: 'e2e-ping', payload: { n: 2 } });
           await new Promise((r) => setTimeout(r, 200));
           return got;
         })().then(done, (e) => done({ err: String(e) }));`,
      );
      assert.deepEqual(r, [{ n: 1, s: 'ü' }]);
    },
  ],
  [
    'a file drop reaches the listeners of the window it was dropped on',
    async (app) => {
      const r = await app.execAsync(
        `const done = arguments[arguments.length - 1];
         (async () => {
           const got = [];
           const stop = await window.__wv.listen('webview://file-drop', (e) => got.push(e.payload));
           await window.__wv.invoke('plugin:automation|drop_files', { paths: ['/tmp/none-1.csv', '/tmp/ü 2.csv'] });
           for (let i = 0; i < 50 && got.length < 1; i++) await new Promise((r) => setTimeout(r, 20));
           await stop();
           return got;
         })().then(done, (e) => done({ err: String(e) }));`,
      );
      assert.deepEqual(r, [{ paths: ['/tmp/none-1.csv', '/tmp/ü 2.csv'] }]);
      const bad = await app.invoke('plugin:automation|drop_files', { paths: 'x' });
      assert.equal(bad.err, 'invalid args `paths`: expected a list of paths');
    },
  ],
  [
    'files dragged from another program and dropped on the window reach the page with their paths',
    async (app, ctx) => {
      const files = [join(ctx.tempDir, 'dropped one.csv'), join(ctx.tempDir, 'dropped-ü.csv')];
      for (const f of files) writeFileSync(f, 'x,y\n');
      await app.execAsync(
        `const done = arguments[arguments.length - 1];
         window.__e2eDrops = [];
         window.__wv.listen('webview://file-drop', (e) => window.__e2eDrops.push(e.payload)).then(
           (stop) => { window.__e2eStopDrops = stop; done(true); });`,
      );
      await app.dragFiles(files);
      const drops = await app.waitFor(
        async () => {
          const got = await app.exec('return window.__e2eDrops');
          return got.length ? got : null;
        },
        { timeout: 5000, message: 'the drop event' },
      );
      await app.exec('window.__e2eStopDrops(); return true');
      assert.deepEqual(drops, [{ paths: files }]);
      // The page stayed where it was: a drop never navigates.
      assert.equal(await app.exec('return location.protocol'), 'app:');
    },
  ],
  [
    'the scripted open dialog answers the page and records what it asked for',
    async (app) => {
      await app.scriptDialog('open', ['/tmp/x.csv', '/tmp/y.csv']);
      const r = await app.invoke('plugin:dialog|open', {
        multiple: true,
        filters: [{ name: 'CSV', extensions: ['csv'] }],
      });
      assert.deepEqual(r, { ok: ['/tmp/x.csv', '/tmp/y.csv'] });
      const asked = await app.dialogRequests();
      assert.deepEqual(asked.at(-1), {
        kind: 'open',
        args: { multiple: true, filters: [{ name: 'CSV', extensions: ['csv'] }] },
      });
      const bad = await app.invoke('plugin:dialog|open', { filters: 'csv' });
      assert.match(bad.err, /filters/);
    },
  ],
  [
    'the real file dialogs answer the chosen paths, or null when cancelled',
    async (app, ctx) => {
      const folder = join(ctx.tempDir, 'dialog folder');
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, 'a.csv'), 'a\n');
      writeFileSync(join(folder, 'b.csv'), 'b\n');

      let pending = app.invoke('plugin:dialog|open', { title: 'Open e2e cancelled' });
      await app.inWindow('Open e2e cancelled', { keys: ['Escape'] });
      assert.deepEqual(await pending, { ok: null });

      pending = app.invoke('plugin:dialog|open', {
        title: 'Open e2e',
        defaultPath: folder,
        filters: [{ name: 'CSV', extensions: ['csv'] }],
      });
      await app.inWindow('Open e2e', { text: join(folder, 'b.csv'), keys: ['Return'] });
      assert.deepEqual(await pending, { ok: join(folder, 'b.csv') });

      pending = app.invoke('plugin:dialog|save', { title: 'Save e2e', defaultPath: join(folder, 'out.csv') });
      await app.inWindow('Save e2e', { keys: ['Return'] });
      assert.deepEqual(await pending, { ok: join(folder, 'out.csv') });
    },
  ],
  [
    'the clipboard is read asynchronously, also while this program owns it',
    async (app) => {
      await app.exec(`
        const input = document.createElement('textarea');
        input.id = 'e2e-clip';
        input.value = 'a\\tb\\n1\\t2';
        document.body.appendChild(input);
        input.focus();
        input.select();
        return true;`);
      const box = await app.find('#e2e-clip');
      await box.sendKeys(Key.CONTROL, 'c', Key.NULL);
      const text = await app.waitFor(
        async () => {
          const r = await app.invoke('plugin:clipboard-manager|read_text');
          return r.ok === 'a\tb\n1\t2' ? r : null;
        },
        { timeout: 5000, message: 'the copied text on the clipboard' },
      );
      assert.deepEqual(text, { ok: 'a\tb\n1\t2' });
      await app.exec('document.getElementById("e2e-clip").remove(); return true');
    },
  ],
  [
    'the page cannot navigate away from the application',
    async (app) => {
      await app.exec('location.href = "https://example.invalid/"; return true');
      await new Promise((r) => setTimeout(r, 500));
      assert.equal(await app.exec('return location.protocol'), 'app:');
    },
  ],
  [
    'the console window: created at run time on /editor/sql, program commands allowed, framework commands refused',
    async (app) => {
      const created = await app.invoke('plugin:webview|create_webview_window', {
        label: 'editor-sql',
        url: '/editor/sql',
        title: 'SQL',
        width: 800,
        height: 480,
      });
      assert.deepEqual(created, { ok: null });
      const again = await app.invoke('plugin:webview|create_webview_window', {
        label: 'editor-sql',
        url: '/editor/sql',
      });
      assert.match(again.err, /already exists/);
      const labels = (await app.invoke('plugin:window|get_all_windows')).ok.map((w) => w.label);
      assert.deepEqual(labels.sort(), ['editor-sql', 'main']);
      assert.deepEqual(await app.invoke('plugin:window|set_focus', { label: 'editor-sql' }), { ok: null });

      const mainHandle = await app.driver.getWindowHandle();
      await app.switchToWindow('editor-sql');
      try {
        await app.waitForPage();
        assert.equal(await app.exec('return location.pathname'), '/editor/sql');
        const rect = await app.windowRect();
        assert.deepEqual([rect.width, rect.height], [800, 480]);
        const version = await app.invoke('plugin:app|version');
        assert.equal(version.err, 'Command plugin:app|version not allowed for window "editor-sql"');
        const query = await app.invoke('invoke_query_console', { query: 'SELECT 1' });
        assert.ok(!('err' in query) || !/not allowed|not found/.test(query.err), JSON.stringify(query));
      } finally {
        await app.driver.switchTo().window(mainHandle);
      }
    },
  ],
  [
    'closing the main window asks while work would be lost, then ends the program with the console',
    async (app, ctx) => {
      const path = join(ctx.tempDir, 'close.csv');
      writeFileSync(path, 'a,b\r\nc,d\r\n');
      // The windows of this file's own program share the display.
      const countWindows = () => {
        try {
          return app.xdotool('search', '--onlyvisible', '--name', '^Gridlark').split('\n').filter(Boolean).length;
        } catch {
          return 0; // xdotool exits 1 when no window matches
        }
      };
      const before = countWindows();
      const other = await ctx.launch({ args: [path] });
      await waitForRange(other, '1-2件', 60000);
      const title = (await other.invoke('plugin:window|title')).ok;
      const main = await other.nativeWindow(title);
      const mainHandle = await other.driver.getWindowHandle();
      await openConsoleWindow(other);
      await other.driver.switchTo().window(mainHandle);
      const windowsUp = () => countWindows() - before;
      assert.equal(windowsUp(), 2);
      const question = async (part) => {
        await other.waitFor(async () => (await other.findAll(`.close-question-dialog.show ${part}`)).length === 1, {
          message: `the close question with ${part}`,
        });
      };
      const keep = async () => {
        await (await openedDialog(other, '[data-testid="close-keep"]')).click();
        await other.waitFor(async () => (await other.findAll('.modal')).length === 0, {
          message: 'the question to go',
        });
      };
      // An edit not applied.
      await typeInto(other, 0, 0, 'edited');
      other.requestClose(main);
      await question('.close-unapplied');
      await other.screenshot('close-question');
      await keep();
      assert.equal(windowsUp(), 2, 'keep working leaves both windows');
      // Applied, but only in memory.
      await clickTool(other, 'tooltip-sql-update');
      await other.waitFor(
        async () =>
          !(
            await other.find('.tab-pane.active [data-testid="tooltip-sql-update"]').then((b) => b.getAttribute('class'))
          ).includes('bg-warning'),
        { timeout: 15000, message: 'the apply' },
      );
      other.requestClose(main);
      await question('.close-unsaved');
      await openedDialog(other, '[data-testid="close-anyway"]');
      // The window goes while the click is answered: the click is made by the page itself, a
      // moment after this script has returned; a driver that loses the window before its
      // answer is judged by the windows that are left.
      await other
        .exec(`setTimeout(() => document.querySelector('[data-testid="close-anyway"]').click(), 300)`)
        .catch(() => {});
      await other.waitFor(() => windowsUp() === 0, { timeout: 15000, message: 'both windows to close' });
    },
  ],
];
