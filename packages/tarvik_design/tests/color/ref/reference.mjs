// Prints reference colour values as JSON, from the pinned npm package in this folder.
// Regenerate the committed copy with:  node reference.mjs > reference.json
import {readFileSync} from 'node:fs';
import {DynamicColor, Hct, MaterialDynamicColors, SchemeTonalSpot} from '@material/material-color-utilities';

const hex = (argb) => (argb >>> 0).toString(16).padStart(8, '0');

const pkg = JSON.parse(readFileSync(
    new URL('./node_modules/@material/material-color-utilities/package.json', import.meta.url)));

// The scheme's seed, then a grey, a yellow, saturated reds, a pure green, a blue, black, white
// and others; hue 90..111 is where the tertiary palette of a yellow seed lands.
const seeds = [
  0xff001a4d, 0xff808080, 0xffffde3f, 0xffff0000, 0xffb3261e, 0xff00ff00, 0xff4285f4,
  0xff6750a4, 0xff006a6a, 0xff000000, 0xffffffff, 0xff7d5700,
];
// Standard contrast for every seed; the other levels for the scheme's seed alone.
const levels = (seed) => seed === 0xff001a4d ? [0, -1, -0.5, 0.25, 0.5, 0.75, 1] : [0];

// Every colour role the library defines (its palette key colours are not roles).
const roles = Object.entries(MaterialDynamicColors)
    .filter(([name, value]) => value instanceof DynamicColor && !name.endsWith('PaletteKeyColor'))
    .map(([name]) => name);

const schemes = [];
for (const seed of seeds) {
  for (const contrast of levels(seed)) {
    for (const dark of [false, true]) {
      const scheme = new SchemeTonalSpot(Hct.fromInt(seed), dark, contrast);
      const values = {};
      for (const role of roles) values[role] = hex(MaterialDynamicColors[role].getArgb(scheme));
      schemes.push({seed: hex(seed), dark, contrast, roles: values});
    }
  }
}

const hct = [];
for (const argb of [...seeds, 0xff0000ff, 0xff123456, 0xfffedcba, 0xff010101]) {
  const h = Hct.fromInt(argb);
  hct.push({argb: hex(argb), hue: h.hue, chroma: h.chroma, tone: h.tone});
}

const solver = [];
for (let hue = 0; hue < 360; hue += 15) {
  for (const chroma of [0, 4, 16, 36, 48, 84, 120, 200]) {
    for (const tone of [0, 1, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 95, 98, 99, 100]) {
      solver.push([hue, chroma, tone, hex(Hct.from(hue, chroma, tone).toInt())]);
    }
  }
}

// One entry a line keeps the committed copy small and readable in a diff.
const list = (items) => '[\n' + items.map((i) => '  ' + JSON.stringify(i)).join(',\n') + '\n ]';
process.stdout.write(`{\n "package": ${JSON.stringify(pkg.version)},\n` +
    ` "schemes": ${list(schemes)},\n "hct": ${list(hct)},\n "solver": ${list(solver)}\n}\n`);
