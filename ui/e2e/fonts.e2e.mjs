// The page's fonts in the real program: the page asks for nothing outside the program, draws
// Latin text in the theme's font from its own assets, and draws Japanese text with real glyphs
// (proved against a program started with every Japanese font hidden from it, which must draw
// the missing-glyph box instead).
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { check } from './gridPage.mjs';
import { fontReport, glyphProbe } from './pageScripts/fonts.js';

export const timeout = 180000;

// A fontconfig setup that hides every font able to show Japanese, as on a machine without one.
function noJapaneseFonts(dir) {
  const files = execFileSync('fc-list', [':lang=ja', 'file'], { encoding: 'utf8' })
    .split('\n')
    .map((line) => line.replace(/:\s*$/, '').trim())
    .filter(Boolean);
  check(files.length > 0, 'no font with Japanese glyphs is installed (scripts/install-deps.sh installs one)');
  const escape = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  const path = join(dir, 'no-japanese-fonts.conf');
  writeFileSync(
    path,
    `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont>${files.map((f) => `<glob>${escape(f)}</glob>`).join('')}</rejectfont></selectfont>
</fontconfig>
`,
  );
  return path;
}

export const tests = [
  [
    'the page asks for nothing outside the program and draws Latin text in the theme font from its own assets',
    async (app) => {
      await app.waitForElement('.start-screen');
      const report = await app.runAsync(fontReport);
      check(!report.error, report.error);
      const outside = report.addresses.filter((url) => !url.startsWith('app://localhost/') && !url.startsWith('data:'));
      check(outside.length === 0, `the style sheets ask outside the program for ${outside.join(', ')}`);
      check(/^"?Nunito Sans Variable"?,/.test(report.body), `the body font starts with ${report.body}`);
      check(/Noto Sans CJK JP/.test(report.body), `the body font has no Japanese fallback: ${report.body}`);
      check(report.loaded.includes('Nunito Sans Variable'), `fonts loaded: ${report.loaded.join(', ') || 'none'}`);
      check(report.light, 'the theme font has no face at weight 300');
      const fonts = report.addresses.filter((url) => /\.woff2$/.test(url));
      check(fonts.length > 0, `the style sheets load no font of their own: ${report.addresses.join(', ')}`);
      // The font files are served by the program as fonts.
      const served = await app.execAsync(
        `const done = arguments[arguments.length - 1];
         fetch(arguments[0]).then((r) => done([r.status, r.headers.get('content-type')]), (e) => done([0, String(e)]));`,
        fonts[0],
      );
      check(served[0] === 200 && served[1] === 'font/woff2', `${fonts[0]}: ${served}`);
    },
  ],
  [
    'Japanese text is drawn with real glyphs, unlike on a machine without a Japanese font',
    async (app, ctx) => {
      const here = await app.runAsync(glyphProbe);
      check(!here.error, here.error);
      check(here.missingHasInk && here.missingAlike, `the missing-glyph probe draws no box: ${JSON.stringify(here)}`);
      check(here.inkless.length === 0, `drawn without ink: ${here.inkless.join(' ')}`);
      check(
        here.drawnAsMissing.length === 0,
        `drawn as missing glyphs: ${here.drawnAsMissing.join(' ')} (${here.family})`,
      );
      // The same probe in a program that cannot see any Japanese font finds the boxes: it
      // tells real glyphs from missing ones.
      const bare = await ctx.launch({ env: { FONTCONFIG_FILE: noJapaneseFonts(ctx.tempDir) } });
      await bare.waitForElement('.start-screen');
      const without = await bare.runAsync(glyphProbe);
      check(!without.error, without.error);
      check(without.drawnAsMissing.length === 4, `without Japanese fonts: ${JSON.stringify(without)}`);
      await bare.screenshot('screen-start-no-japanese-font');
    },
  ],
];
