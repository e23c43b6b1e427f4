// The page's texts in headless Chromium: the shipped font loads before the game starts, the
// first frame draws the texts (the money pill's digits, the level bar's "关卡 1", the tutorial's
// line, the tap-to-play words, the shop's prices), no character of the tutorial's texts is
// missing from the font, and the texts stand where the desktop's stand.
//
//   node tests/web/text.test.mjs SITE_DIR OUTPUT_DIR [DESKTOP_PINBOUNCE]
//
// With the desktop's executable (default build/pinbounce, when it is there) the same screen
// is taken from its headless --screenshot at the canvas's size. Both pictures, side by side
// with each text's box marked (desktop red, web green), go to OUTPUT_DIR/text-side-by-side.png
// and each box's offset is printed. Every wait polls the page's status with a deadline.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { openPage, setHidden, until } from './browser.mjs';
import { serve } from './serve.mjs';

const [siteArg, outArg, desktopArg] = process.argv.slice(2);
const site = resolve(siteArg || 'build-web/site');
const out = resolve(outArg || 'build-web/test-output/web');
const desktop = resolve(desktopArg || 'build/pinbounce');
mkdirSync(out, { recursive: true });

const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const screen = [phone.width * 2, phone.height * 2];  // the canvas's pixels at ratio 2

// Where the texts of the first frame stand on a 780 x 1688 screen, in canvas pixels: each box
// holds one text and only its background around it.
const texts = [
  { name: 'money pill digits "500"', box: [100, 176, 90, 44] },
  // ("Level" only: the first ball falls past the "1".)
  { name: 'HUD "Level"', box: [320, 176, 92, 44] },
  { name: 'level bar "关卡 1"', box: [330, 244, 120, 30] },
  { name: 'tutorial line', box: [160, 314, 460, 44] },
  { name: 'tap to play "点击开始"', box: [262, 846, 266, 80] },
  { name: 'shop price "15"', box: [110, 1452, 80, 40] },
  { name: 'shop price "45"', box: [350, 1452, 80, 40] },
  { name: 'shop price "112"', box: [590, 1452, 90, 40] },
];

let server, url, browser, page;
const logLines = [];

before(async () => {
  ({ server, url } = await serve(site));
  ({ browser, page } = await openPage(phone, logLines));
  await page.goto(url);
});

after(async () => {
  writeFileSync(join(out, 'text-console.log'), logLines.join('\n') + '\n');
  await browser?.close();
  server?.close();
});

const status = () => page.evaluate(() => window.pinbounce.status());

function waitFor(what, check, seconds = 30) {
  return until(page, logLines, what, async () => {
    const s = await status();
    return check(s) ? s : null;
  }, seconds);
}

// Per box of `texts`: the pixels clearly lighter than the box's own background (its median
// brightness), their count and their bounding box, in the PNG's pixels.
function textPixels(pngBase64) {
  return page.evaluate(async (data, texts) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return texts.map(({ box: [x0, y0, w, h] }) => {
      const px = g.getImageData(x0, y0, w, h).data;
      const luma = [];
      for (let i = 0; i < px.length; i += 4)
        luma.push(0.3 * px[i] + 0.59 * px[i + 1] + 0.11 * px[i + 2]);
      const median = [...luma].sort((a, b) => a - b)[luma.length >> 1];
      let count = 0, left = w, top = h, right = -1, bottom = -1;
      luma.forEach((l, i) => {
        if (l < median + 15) return;
        const x = i % w, y = (i / w) | 0;
        ++count;
        left = Math.min(left, x); right = Math.max(right, x);
        top = Math.min(top, y); bottom = Math.max(bottom, y);
      });
      return count ? { count, box: [x0 + left, y0 + top, right - left + 1, bottom - top + 1] }
                   : { count, box: null };
    });
  }, pngBase64, texts);
}

let webShot, webText, webSeconds;

test('the font is loaded before the game starts and is small', async () => {
  const s = await waitFor('a first frame', (s) => s.open && s.frames > 0);
  assert.deepEqual(s.screen, screen);
  assert.equal(await page.evaluate(() => document.fonts.check('16px "Pinbounce CJK"')), true);
  const bytes = readFileSync(join(site, 'pinbounce-cjk.ttf')).length;
  console.log(`# pinbounce-cjk.ttf: ${bytes} bytes`);
  assert.ok(bytes < 200 * 1024, `the font subset is ${bytes} bytes`);
});

test("the first frame draws the texts: the money pill's digits, the level bar, the shop", async () => {
  await waitFor('the tutorial marks', (s) => s.tutorialHandle && s.tutorialPin && s.tapToPlay);
  // The game paused while the picture is taken, so that its game time is the one read (on a
  // slow machine frames pass during a screenshot, and a falling ball with them).
  await setHidden(page, true);
  const still = await status();
  await waitFor('game time to stand still', (s) => s.frames >= still.frames + 2 &&
      s.seconds === still.seconds, 10);
  webSeconds = (await status()).seconds;
  webShot = await page.screenshot({ encoding: 'base64' });
  assert.equal((await status()).seconds, webSeconds, 'game time went on during the picture');
  await setHidden(page, false);
  writeFileSync(join(out, 'text-first-frame.png'), Buffer.from(webShot, 'base64'));
  webText = await textPixels(webShot);
  texts.forEach((t, i) => {
    console.log(`# ${t.name}: ${webText[i].count} text pixels, box ${JSON.stringify(webText[i].box)}`);
    assert.ok(webText[i].count >= 20, `${t.name}: no text drawn (${webText[i].count} pixels)`);
  });
});

test('the texts stand where the desktop draws them', { skip: !existsSync(desktop) &&
     `no desktop executable at ${desktop}` }, async () => {
  const dir = mkdtempSync(join(tmpdir(), 'pinbounce-text-'));
  const file = join(out, 'text-desktop.png');
  try {
    // The same game time as the page's picture, so a falling ball is where it was there.
    execFileSync(desktop, ['--headless', '--seconds', String(Math.max(webSeconds, 0.02)),
                           '--screen', screen.join('x'),
                           '--data-dir', dir, '--screenshot', file], { stdio: 'ignore' });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  const deskShot = readFileSync(file).toString('base64');
  const deskText = await textPixels(deskShot);
  const offsets = texts.map((t, i) => {
    const a = deskText[i].box, b = webText[i].box;
    assert.ok(a && b, `${t.name}: a text is missing (desktop ${a}, web ${b})`);
    const d = { left: b[0] - a[0], top: b[1] - a[1], right: b[0] + b[2] - a[0] - a[2],
                bottom: b[1] + b[3] - a[1] - a[3] };
    console.log(`# ${t.name}: web box minus desktop box (canvas pixels) ${JSON.stringify(d)}`);
    return { name: t.name, d };
  });
  // Both pictures side by side, each text's box marked.
  const side = await page.evaluate(async (a, b, da, db) => {
    const load = async (data) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + data;
      await img.decode();
      return img;
    };
    const [ia, ib] = [await load(a), await load(b)];
    const c = document.createElement('canvas');
    c.width = ia.width + ib.width + 8;
    c.height = Math.max(ia.height, ib.height);
    const g = c.getContext('2d');
    g.drawImage(ia, 0, 0);
    g.drawImage(ib, ia.width + 8, 0);
    g.lineWidth = 2;
    for (const [boxes, dx, colour] of [[da, 0, '#ff3030'], [db, ia.width + 8, '#30ff30']]) {
      g.strokeStyle = colour;
      for (const t of boxes) if (t.box) g.strokeRect(t.box[0] + dx, t.box[1], t.box[2], t.box[3]);
    }
    return c.toDataURL('image/png').split(',')[1];
  }, deskShot, webShot, deskText, webText);
  writeFileSync(join(out, 'text-side-by-side.png'), Buffer.from(side, 'base64'));
  for (const { name, d } of offsets)
    for (const [edge, v] of Object.entries(d))
      assert.ok(Math.abs(v) <= 3, `${name}: the ${edge} edge is ${v} pixels off the desktop's`);
});

test('no character of the tutorial is missing from the font', async () => {
  await page.touchscreen.tap(phone.width / 2, phone.height * 0.7);
  await waitFor('the overlay to go', (s) => s.tapToPlay === false, 10);
  const s = await status();
  const from = s.tutorialHandle, to = s.tutorialPin;
  await page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= 12; ++i) {
    await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / 12,
                                     from.y + ((to.y - from.y) * i) / 12);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  await page.touchscreen.touchEnd();
  await waitFor('the first rope', (s) => s.ropesSet >= 1, 10);
  // The shop's three buttons, as the tutorial asks next, with time for its lines to show.
  for (const box of texts.filter((t) => t.name.startsWith('shop')).map((t) => t.box)) {
    const before = await status();
    await page.touchscreen.tap((box[0] + box[2] / 2) / 2, (box[1] - 40) / 2);
    await waitFor('two seconds of play', (s) => s.seconds >= before.seconds + 2, 20);
  }
  await page.screenshot({ path: join(out, 'text-tutorial.png') });
  const textLines = logLines.filter((l) => l.includes('text: '));
  assert.deepEqual(textLines.filter((l) => /missing glyph|not loaded|no canvas/.test(l)), []);
});
