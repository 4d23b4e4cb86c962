// Rules of our own stylesheet that the minifier once dropped (it merged them with the theme's
// rule of the same selector and lost the !important declaration): the build fails if the built
// stylesheet no longer holds them.
export const GUARDED_RULES = [
  ['.nav>.nav-item', 'margin-right:0!important'],
  ['.ht_master>.wtHolder', 'overflow:scroll!important'],
];

export function missingRules(css, rules = GUARDED_RULES) {
  const blocks = [...css.matchAll(/([^{}]+)\{([^{}]*)\}/g)].map((m) => [m[1].split(','), m[2].split(';')]);
  return rules.filter(
    ([selector, declaration]) =>
      !blocks.some(([selectors, body]) => selectors.includes(selector) && body.includes(declaration)),
  );
}

export function guardStylesheet() {
  return {
    name: 'gridlark-guard-stylesheet',
    apply: 'build',
    // Checked once the bundle is written: with one stylesheet for the whole page, the build
    // adds that stylesheet to the bundle after the plugins' own generateBundle hooks have run.
    writeBundle(_options, bundle) {
      const sheets = Object.values(bundle).filter((file) => file.type === 'asset' && file.fileName.endsWith('.css'));
      const css = sheets.map((file) => String(file.source)).join('\n');
      const missing = missingRules(css);
      if (missing.length > 0)
        this.error(`the built stylesheet lost ${missing.map(([s, d]) => `${s}{${d}}`).join(', ')}`);
    },
  };
}
