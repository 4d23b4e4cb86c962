import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';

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

// The build goes to dist/ at the repository root, which the program embeds as its assets.
export default defineConfig({
  plugins: [react(), noEditorCdn()],
  base: '/',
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
  },
});
