import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { guardStylesheet } from './stylesheetGuard.js';

// The code editor's loader names a public CDN as its default source of the editor. The console
// hands the loader the bundled editor instead (src/lib/consoleMonaco.js); the default is blanked
// here as well, so that no outside script address is left in the page's code at all.
function noEditorCdn() {
  return {
    name: 'gridlark-no-editor-cdn',
    enforce: 'pre',
    transform(code, id) {
      if (!id.includes('/@monaco-editor/loader/')) return null;
      return { code: code.replace(/https:\/\/cdn\.jsdelivr\.net\/npm\/[^'"`]*/g, ''), map: null };
    },
  };
}

// The grid library's bundled generator runtime finds the global object by evaluating a string
// ("return this") when its module code runs in strict mode, which the page's policy refuses
// (no eval): the page would stop at start. It is handed the global object directly.
const GLOBAL_BY_EVAL = '(function() { return this })() || Function("return this")()';
function noEvalInGrid() {
  return {
    name: 'gridlark-no-eval-in-grid',
    enforce: 'pre',
    transform(code, id) {
      if (!id.includes('/handsontable/dist/handsontable.full.js')) return null;
      if (!code.includes(GLOBAL_BY_EVAL)) this.error('the grid library no longer holds the expected global lookup');
      return { code: code.split(GLOBAL_BY_EVAL).join('globalThis'), map: null };
    },
  };
}

// The build goes to dist/ at the repository root, which the program embeds as its assets.
export default defineConfig({
  plugins: [react(), noEditorCdn(), noEvalInGrid(), guardStylesheet()],
  base: '/',
  build: {
    outDir: fileURLToPath(new URL('../dist', import.meta.url)),
    emptyOutDir: true,
    chunkSizeWarningLimit: 8000,
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.{js,jsx}'],
  },
});
