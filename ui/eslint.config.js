// The interface's lint: the language's recommended rules, React's for JSX and the hooks' two
// rules, over the sources, the tests, the end-to-end tests and the build's own scripts. Run
// by `npm run lint` (and so by `make test`), with no warning allowed.
import js from '@eslint/js';
import react from 'eslint-plugin-react';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';

// The web-view layer's native channel (window.__wv) is reached through src/client/ alone:
// everything else uses the client's functions, so that the channel's shape lives in one place.
const CHANNEL_MESSAGE = 'only src/client/ reaches the native channel; use its functions';
const channelRule = {
  'no-restricted-globals': ['error', { name: '__wv', message: CHANNEL_MESSAGE }],
  'no-restricted-syntax': [
    'error',
    { selector: "MemberExpression[property.name='__wv']", message: CHANNEL_MESSAGE },
    { selector: "MemberExpression[property.value='__wv']", message: CHANNEL_MESSAGE },
  ],
};

export default [
  { ignores: ['node_modules/', 'e2e/artifacts/', '../dist/'] },
  js.configs.recommended,
  {
    files: ['**/*.{js,jsx,mjs,cjs}'],
    plugins: { react, 'react-hooks': reactHooks },
    languageOptions: {
      ecmaVersion: 'latest',
      sourceType: 'module',
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    settings: { react: { version: 'detect' } },
    rules: {
      ...react.configs.flat.recommended.rules,
      ...react.configs.flat['jsx-runtime'].rules,
      // The components take plain props; the prop types of the library are not used.
      'react/prop-types': 'off',
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
      'no-unused-vars': ['error', { argsIgnorePattern: '^_', caughtErrors: 'none', ignoreRestSiblings: true }],
    },
  },
  {
    files: ['src/**/*.{js,jsx}'],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ['src/**/*.{js,jsx}'],
    ignores: ['src/client/**'],
    rules: channelRule,
  },
  {
    files: ['tests/**/*.{js,jsx}'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
  {
    files: ['tests/support/*.cjs'],
    languageOptions: { sourceType: 'commonjs', globals: globals.node },
  },
  {
    files: ['e2e/**/*.mjs', '*.js'],
    languageOptions: { globals: globals.node },
  },
  {
    // Sent to the program's page and run there (app.run): the page's globals only.
    files: ['e2e/pageScripts/*.js'],
    languageOptions: { globals: globals.browser },
  },
];
