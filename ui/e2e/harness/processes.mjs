// The processes the tests start (Xvfb, WebKitWebDriver and through it the program, the small
// helpers): each in its own process group, so that stopping it ends everything it started,
// and all of them ended when the test run ends, however it ends.
import { spawn } from 'node:child_process';
import { sleep } from './wait.mjs';

const started = new Set();

// Answers { child, exited, output() }: output() is the last 20,000 characters that the process
// wrote to its standard output and error.
export function startProcess(command, args, env) {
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

// SIGTERM to the process group, SIGKILL when it is still there after `ms`.
export async function stopProcess(proc, ms = 3000) {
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
