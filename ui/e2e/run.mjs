// Runs every ui/e2e/*.e2e.mjs file (or those whose names contain one of the command-line
// words) and prints "N passed, N failed"; exits non-zero when a test failed.
//
// A test file exports:
//   export const launchOptions = { args: [...] }   (or an async function answering them;
//                                                   optional: the program starts with no paths)
//   export const tests = [['name', async (app, ctx) => { ... }], ...]
//   export const timeout = 60000                    (optional, per test)
// The tests of one file share one running program, in order; after a failed test the program
// is started again, so one failure does not take the rest of the file with it.
// ctx.launch(options) starts another one (closed after the test); ctx.tempDir is a fresh
// folder for the file. The whole run ends after E2E_TOTAL_TIMEOUT ms (default 30 minutes).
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

const total = Number(process.env.E2E_TOTAL_TIMEOUT || 30 * 60 * 1000);
setTimeout(() => {
  console.log(`not ok - the end-to-end run took longer than ${total} ms`);
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
}, total).unref();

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
        await withTimeout(
          Promise.resolve().then(() => fn(app, ctx)),
          perTest,
          name,
        );
        passed++;
        console.log(`ok - ${name} (${Date.now() - started} ms)`);
      } catch (e) {
        failed++;
        failures.push(`${file}: ${name}: ${e.stack || e}`);
        console.log(`not ok - ${name}: ${e.message}`);
        await app.screenshot(`${safeName(file)}-${safeName(name)}`).catch(() => {});
        console.log(`  program output (last lines):\n${app.output().split('\n').slice(-15).join('\n')}`);
        await app.close();
        try {
          app = await launch(options);
        } catch (again) {
          const rest = tests.slice(tests.findIndex(([n]) => n === name) + 1);
          for (const [other] of rest) {
            failed++;
            failures.push(`${file}: ${other}: the program did not start again: ${again.message}`);
            console.log(`not ok - ${other}: the program did not start again`);
          }
          app = null;
          return;
        }
      } finally {
        for (const other of extra) await other.close();
      }
    }
  } finally {
    if (app) await app.close();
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
