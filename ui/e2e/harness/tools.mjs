// The small C helpers of ui/e2e/tools/, built on first use into the artifacts folder and built
// again when their source is newer than the binary.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { ARTIFACTS, ROOT } from './paths.mjs';

// Answers the path of the helper built from tools/<name>.c with the compiler flags `flags()`
// (a function, so that a lookup such as pkg-config runs only when a build is needed).
export function builtTool(name, flags = () => []) {
  const source = join(ROOT, `ui/e2e/tools/${name}.c`);
  const binary = join(ARTIFACTS, name);
  if (!existsSync(binary) || statSync(binary).mtimeMs < statSync(source).mtimeMs) {
    mkdirSync(ARTIFACTS, { recursive: true });
    execFileSync('cc', ['-O1', '-o', binary, source, ...flags()], { timeout: 60000 });
  }
  return binary;
}
