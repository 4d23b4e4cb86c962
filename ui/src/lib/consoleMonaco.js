// Hands the editor wrapper the copy of the code editor that is bundled into the page, so that
// the console never fetches a script from outside the program (the wrapper would otherwise load
// the editor from a public CDN). Only the SQL language is registered: its tokenizer is an
// on-demand chunk of the build, and the editor's one background worker is a worker script of
// the build as well, both served from the embedded assets.
import * as monaco from 'monaco-editor/esm/vs/editor/edcore.main.js';
import 'monaco-editor/esm/vs/basic-languages/sql/sql.contribution.js';
import EditorWorker from 'monaco-editor/esm/vs/editor/editor.worker.js?worker';
import { loader } from '@monaco-editor/react';

// Every language service would ask for its own worker by label; SQL has none, so the editor's
// own worker serves every request.
self.MonacoEnvironment = {
  getWorker() {
    return new EditorWorker();
  },
};

loader.config({ monaco });

export { monaco };
