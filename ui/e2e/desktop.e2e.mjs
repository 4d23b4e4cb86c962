// The program as a desktop starts it: the files chosen in a file manager arrive as paths on the
// command line (the desktop entry's "%F", one argument per file), and the desktop finds the
// entry of a running window by the window's X11 class. scripts/check-install.sh runs this
// file against an installed program (GRIDLARK_BINARY) and its installed entry
// (GRIDLARK_DESKTOP_ENTRY); by default it takes build/gridlark and the entry the build made.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { ROOT, writeTempFile } from './harness.mjs';
import { cellTexts } from './gridPage.mjs';

function desktopEntryPath() {
  if (process.env.GRIDLARK_DESKTOP_ENTRY) return process.env.GRIDLARK_DESKTOP_ENTRY;
  const dir = join(ROOT, 'build/config/linux');
  const entries = readdirSync(dir).filter((f) => f.endsWith('.desktop'));
  assert.equal(entries.length, 1, `one desktop entry in ${dir}: ${entries}`);
  return join(dir, entries[0]);
}

// The keys of the entry's [Desktop Entry] group.
function readDesktopEntry(path) {
  const keys = {};
  let inMain = false;
  for (const line of readFileSync(path, 'utf8').split('\n')) {
    if (line.startsWith('[')) inMain = line.trim() === '[Desktop Entry]';
    else if (inMain && line.includes('=') && !line.startsWith('#')) {
      const at = line.indexOf('=');
      keys[line.slice(0, at).trim()] = line.slice(at + 1).trim();
    }
  }
  return keys;
}

const FILES = [
  ['first.csv', 'name,amount\n東京,100\n'],
  ['second file.csv', 'x,y\n1,2\n3,4\n'],
];

export async function launchOptions(dir) {
  return { args: FILES.map(([name, text]) => writeTempFile(dir, name, text)) };
}

const tabs = (app) =>
  app.exec(`return [...document.querySelectorAll('.sheet-tab')].map((tab) => ({
    name: tab.textContent.trim(), active: tab.classList.contains('active'), loading: !!tab.querySelector('.spinner') }))`);

const escapeRegex = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

export const tests = [
  [
    'each path of the command line opens as a sheet of its own, a name with a blank included',
    async (app) => {
      const open = await app.waitFor(
        async () => {
          const now = await tabs(app);
          return now.length === FILES.length && now.every((t) => !t.loading) ? now : null;
        },
        { timeout: 20000, message: 'a loaded tab per file' },
      );
      assert.deepEqual(
        open.map((t) => t.name),
        FILES.map(([name]) => name),
      );
      assert.ok(open[0].active, 'the first file is the active sheet');
      const rows = await app.waitFor(
        async () => {
          const texts = await cellTexts(app);
          return texts.length >= 2 ? texts : null;
        },
        { message: 'the first sheet in the grid' },
      );
      assert.deepEqual(rows.slice(0, 2), [
        ['name', 'amount'],
        ['東京', '100'],
      ]);
    },
  ],
  [
    'the main window carries the desktop entry name as both parts of its X11 class',
    async (app) => {
      const path = desktopEntryPath();
      const id = basename(path, '.desktop');
      const entry = readDesktopEntry(path);
      assert.equal(entry.Exec, 'gridlark %F');
      assert.equal(entry.StartupWMClass, id);
      assert.equal(entry.Icon, id);
      // xdotool matches without regard to case, so the exact class is read back with xprop.
      const exact = `^${escapeRegex(id)}$`;
      const classOf = (window) =>
        execFileSync('xprop', ['-id', window, 'WM_CLASS'], {
          env: { ...process.env, DISPLAY: app.display },
          timeout: 10000,
        })
          .toString()
          .trim();
      let shown = [];
      await app.waitFor(
        () => {
          try {
            shown = app.xdotool('search', '--onlyvisible', '--classname', exact).split('\n');
          } catch {
            shown = []; // xdotool exits 1 while nothing matches
          }
          return shown.length > 0;
        },
        { timeout: 10000, message: `a shown window of class ${id}` },
      );
      const windows = shown.map((window) => ({ name: app.xdotool('getwindowname', window), wmClass: classOf(window) }));
      const main = windows.find((w) => w.name.startsWith('Gridlark'));
      assert.ok(main, `a main window among ${JSON.stringify(windows)}`);
      assert.equal(main.wmClass, `WM_CLASS(STRING) = "${id}", "${id}"`);
    },
  ],
];
