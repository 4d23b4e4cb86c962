// The grid library, taken from its self-contained build: the package's module entry needs a
// polyfill bundle that is not installed, while this build carries everything it uses.
export { default } from 'handsontable/dist/handsontable.full.js';
