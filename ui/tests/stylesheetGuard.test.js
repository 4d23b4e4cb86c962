// The build's check on the built stylesheet: it must find our rules that a minifier could
// merge away, and name each one that is gone.
import { describe, expect, it } from 'vitest';
import { GUARDED_RULES, missingRules } from '../stylesheetGuard.js';

describe('the built stylesheet check', () => {
  it('passes a sheet that keeps the rules, among others and in selector lists', () => {
    const css =
      '.nav-item{margin-right:2rem}.a,.nav>.nav-item{color:red;margin-right:0!important}' +
      '.ht_master .wtHolder{overflow:auto}.ht_master>.wtHolder{overflow:scroll!important}';
    expect(missingRules(css)).toEqual([]);
  });

  it("names the rules that the minifier merged into the theme's", () => {
    // What the build once gave: the theme's and the grid's rules won, ours were gone.
    const css = '.nav-item{margin-right:2rem}.ht_master .wtHolder{overflow:auto}.ht_master .wtHolder{overflow:hidden}';
    expect(missingRules(css)).toEqual(GUARDED_RULES);
    expect(missingRules('.nav>.nav-item{margin-right:2rem}')).toHaveLength(2);
  });
});
