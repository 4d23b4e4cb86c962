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

// The theme's stylesheet imports its web font from an outside font service. The page carries
// that font in its own assets instead (src/styles/index.css), so imports of outside addresses
// are dropped from the stylesheet once the imported files are inlined; a url() that still
// names an outside address fails the build, so that the page asks for nothing outside the
// program and looks the same offline.
const OUTSIDE_ADDRESS = /^\s*(?:url\(\s*)?['"]?(?:https?:)?\/\//i;
function noOutsideStyleAddresses() {
  return {
    postcssPlugin: 'gridlark-no-outside-style-addresses',
    OnceExit(root) {
      root.walkAtRules('import', (rule) => {
        if (OUTSIDE_ADDRESS.test(rule.params)) rule.remove();
      });
      root.walkDecls((decl) => {
        for (const [, address] of decl.value.matchAll(/url\(\s*(['"]?)([^'")]*)\1\s*\)/g)) {
          if (OUTSIDE_ADDRESS.test(address)) {
            throw decl.error(`outside address in the stylesheet: ${address}`);
          }
        }
      });
    },
  };
}
noOutsideStyleAddresses.postcss = true;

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
  css: { postcss: { plugins: [noOutsideStyleAddresses()] } },
  build: {
    outDir: fileURLToPath(new URL('../dist', import.meta.url)),
    emptyOutDir: true,
    chunkSizeWarningLimit: 8000,
    // The console's code editor is a chunk that only the console window loads; its styles stay
    // in the page's one stylesheet, so that no chunk adds a style sheet to the page at run time.
    cssCodeSplit: false,
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.{js,jsx}'],
    setupFiles: ['tests/support/jsdom-setup.js'],
  },
});
