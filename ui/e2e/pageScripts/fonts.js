// Page scripts of the font checks: each function runs inside the program's page (through
// app.runAsync), so it uses nothing but the page's own globals.

// The page's body font, the font faces loaded, every address that the style sheets import or
// load a font from (resolved), and whether the theme font has a face at weight 300.
export async function fontReport() {
  await document.fonts.ready;
  const body = getComputedStyle(document.body).fontFamily;
  const loaded = [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/["']/g, ''));
  const addresses = [];
  const walk = (rules, base) => {
    for (const rule of rules) {
      if (rule instanceof CSSImportRule) {
        addresses.push(new URL(rule.href, base).href);
        if (rule.styleSheet) walk(rule.styleSheet.cssRules, rule.styleSheet.href || base);
      } else if (rule instanceof CSSFontFaceRule) {
        const src = rule.style.getPropertyValue('src');
        for (const part of src.split('url(').slice(1)) {
          addresses.push(new URL(part.split(')')[0].replace(/["']/g, '').trim(), base).href);
        }
      } else if (rule.cssRules) {
        walk(rule.cssRules, base);
      }
    }
  };
  for (const sheet of document.styleSheets) walk(sheet.cssRules, sheet.href || location.href);
  return { body, loaded, addresses, light: document.fonts.check('300 16px "Nunito Sans Variable"') };
}

// Draws texts in the page's font on a canvas and compares their ink with that of code points
// that no font has, which show what a missing glyph looks like.
export async function glyphProbe() {
  const family = getComputedStyle(document.body).fontFamily;
  const font = '300 40px ' + family;
  await document.fonts.ready;
  await document.fonts.load(font, 'A件');
  const draw = (text) => {
    const canvas = document.createElement('canvas');
    canvas.width = 64;
    canvas.height = 64;
    const g = canvas.getContext('2d');
    g.font = font;
    g.textBaseline = 'top';
    g.fillText(text, 8, 8);
    const alpha = [];
    const data = g.getImageData(0, 0, 64, 64).data;
    for (let i = 3; i < data.length; i += 4) alpha.push(data[i]);
    return alpha.join(',');
  };
  const missing = draw('\u{10FFFD}');
  const missingToo = draw('\u{10FFFC}');
  const texts = ['件', 'ア', 'の', '漢'];
  return {
    family,
    missingHasInk: /[1-9]/.test(missing),
    missingAlike: missing === missingToo,
    drawnAsMissing: texts.filter((t) => draw(t) === missing),
    inkless: texts.filter((t) => !/[1-9]/.test(draw(t))),
  };
}
