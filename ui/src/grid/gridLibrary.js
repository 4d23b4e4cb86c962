// The grid library as a chunk of its own, asked for as soon as the page starts: it is most of
// the main window's script, and the start screen does not need it, so the page does not wait
// for it before it is ready. A grid is built only once the library has arrived.
let library = null;
let loading = null;

export function loadGridLibrary() {
  loading ??= import('./handsontable.js').then((module) => {
    library = module.default;
    return library;
  });
  return loading;
}

// The library, or null while it is still loading.
export function gridLibrary() {
  return library;
}

loadGridLibrary();
