// One X server (Xvfb) per test run; its display number is chosen among free ones.
import { existsSync } from 'node:fs';
import { startProcess, stopProcess } from './processes.mjs';
import { waitFor } from './wait.mjs';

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
