// Runs every ui/e2e/*.e2e.mjs file (or those whose names contain one of the command-line
// words) and prints "N passed, N failed"; exits non-zero when a test failed.
//
// A test file exports:
//   export const launchOptions = { args: [...] }   (or an async function answering them;
//                                                   optional: the program starts with no paths)
//   export const tests = [['name', async (app, ctx) => { ... }], ...]
//   export const timeout = 60000                    (optional, per test)
// The tests of one file share one running program, in order. ctx.launch(options) starts
// another one (closed after the test); ctx.tempDir is a fresh folder for the file.
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch, makeTempDir, stopDisplay, withTimeout } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const words = process.argv.slice(2);
const files = readdirSync(here)
  .filter((f) => f.endsWith('.e2e.mjs'))
  .filter((f) => words.length === 0 || words.some((w) => f.includes(w)))
  .sort();

let passed = 0;
let failed = 0;
const failures = [];

const safeName = (s) => s.replace(/[^A-Za-z0-9_-]+/g, '_').slice(0, 80);

async function runFile(file) {
  const mod = await import(pathToFileURL(join(here, file)).href);
  const tests = mod.tests || [];
  const perTest = mod.timeout || 60000;
  const tempDir = makeTempDir();
  const options = typeof mod.launchOptions === 'function' ? await mod.launchOptions(tempDir) : mod.launchOptions || {};
  console.log(`# ${file}`);
  let app;
  try {
    app = await launch(options);
  } catch (e) {
    for (const [name] of tests) {
      failed++;
      failures.push(`${file}: ${name}: the program did not start: ${e.message}`);
      console.log(`not ok - ${name}: the program did not start`);
    }
    console.log(e.message);
    return;
  }
  try {
    for (const [name, fn] of tests) {
      const extra = [];
      const ctx = {
        tempDir,
        launch: async (o) => {
          const other = await launch(o);
          extra.push(other);
          return other;
        },
      };
      const started = Date.now();
      try {
        await withTimeout(Promise.resolve().then(() => fn(app, ctx)), perTest, name);
        passed++;
        console.log(`ok - ${name} (${Date.now() - started} ms)`);
      } catch (e) {
        failed++;
        failures.push(`${file}: ${name}: ${e.stack || e}`);
        console.log(`not ok - ${name}: ${e.message}`);
        await app.screenshot(`${safeName(file)}-${safeName(name)}`).catch(() => {});
      } finally {
        for (const other of extra) await other.close();
      }
    }
  } finally {
    await app.close();
  }
}

try {
  for (const file of files) await runFile(file);
} finally {
  await stopDisplay();
}
if (failures.length) {
  console.log('\n--- failures ---');
  for (const f of failures) console.log(f, '\n');
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 || passed === 0 ? 1 : 0);
