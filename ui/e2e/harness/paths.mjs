// Where the end-to-end tests find the program and keep what they leave behind, and their
// temporary files.
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const ARTIFACTS = join(ROOT, 'ui/e2e/artifacts');
export const PROGRAM = process.env.GRIDLARK_BINARY || join(ROOT, 'build/gridlark');
export const APP_ORIGIN = 'app://localhost';

export function makeTempDir(prefix = 'gridlark-e2e-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

export function writeTempFile(dir, name, content) {
  const path = join(dir, name);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, content);
  return path;
}
