// The page in headless Chromium (Debian's chromium, through puppeteer-core): a phone's portrait
// screen of 390 x 844 points at device scale 3 with touch. It checks that the first frame shows
// the tutorial's board, that a touch reaches the game (the tap-to-play overlay goes), that a
// touch leaves the sound running, that a touch drag puts the tutorial's first rope handle onto its
// glowing pin, that the canvas follows the page's size, that a hidden page pauses the game
// until it is shown again and that a tap on the shop buys a ball.
//
//   node tests/web/page.test.mjs SITE_DIR OUTPUT_DIR
//
// Screenshots go to OUTPUT_DIR; the figures measured (first frame, frames a second) are
// printed. Every wait polls the page's status with a deadline.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { openPage, setHidden, until } from './browser.mjs';
import { serve } from './serve.mjs';

const [siteArg, outArg] = process.argv.slice(2);
const site = resolve(siteArg || 'build-web/site');
const out = resolve(outArg || 'build-web/test-output/web');
mkdirSync(out, { recursive: true });

const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// The canvas's pixels a CSS pixel: the device's ratio, capped as the window caps it.
const kMaxPixelRatio = 2;

let server, url, browser, page;
const logLines = [];

before(async () => {
  ({ server, url } = await serve(site));
  ({ browser, page } = await openPage(phone, logLines));
  await page.goto(url);
});

after(async () => {
  writeFileSync(join(out, 'console.log'), logLines.join('\n') + '\n');
  await browser?.close();
  server?.close();
});

const status = () => page.evaluate(() => window.pinbounce.status());

// Polls `check(status)` until it holds or `seconds` pass; the last status.
function waitFor(what, check, seconds = 30) {
  return until(page, logLines, what, async () => {
    const s = await status();
    return check(s) ? s : null;
  }, seconds);
}

async function screenshot(name) {
  const png = await page.screenshot({ encoding: 'base64' });
  writeFileSync(join(out, name), Buffer.from(png, 'base64'));
  return png;
}

// How the picture's colours fall: the share of near-black pixels, the share of the board's
// violet (blue above red above green), and the number of distinct colours (4 bits a channel).
function colours(pngBase64) {
  return page.evaluate(async (data) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    let black = 0, violet = 0, n = 0;
    const seen = new Set();
    for (let i = 0; i < px.length; i += 4 * 7) {
      const r = px[i], gr = px[i + 1], b = px[i + 2];
      ++n;
      if (r + gr + b < 30) ++black;
      if (b > r + 20 && r > gr + 10) ++violet;
      seen.add(((r >> 4) << 8) | ((gr >> 4) << 4) | (b >> 4));
    }
    return { black: black / n, violet: violet / n, distinct: seen.size };
  }, pngBase64);
}

test('the first frame shows the tutorial board', async () => {
  const s = await waitFor('a first frame', (s) => s.open && s.frames > 0);
  assert.equal(s.scene, 'Game');
  const firstFrameMs = await page.evaluate(() => window.pinbounce.firstFrameMs);
  console.log(`# first frame ${Math.round(firstFrameMs)} ms after navigation`);
  // The board is there once the tutorial has marked its first handle.
  await waitFor('the tutorial marks', (s) => s.tutorialHandle && s.tutorialPin);
  const c = await colours(await screenshot('first-frame.png'));
  console.log(`# first frame colours ${JSON.stringify(c)}`);
  assert.ok(c.black < 0.05, `mostly black: ${JSON.stringify(c)}`);
  assert.ok(c.violet > 0.3, `not the board's violet: ${JSON.stringify(c)}`);
  assert.ok(c.distinct > 40, `too few colours: ${JSON.stringify(c)}`);
});

test('the canvas draws at the capped device pixel ratio of the page', async () => {
  const s = await status();
  const ratio = Math.min(phone.deviceScaleFactor, kMaxPixelRatio);
  assert.deepEqual(s.screen, [phone.width * ratio, phone.height * ratio]);
});

test('a touch reaches the game: the tap-to-play overlay goes', async () => {
  assert.equal((await status()).tapToPlay, true);
  const sound = await page.evaluate(() => window.pinbounce.audio());
  console.log(`# the audio contexts before the first touch: ${JSON.stringify(sound)}`);
  await page.touchscreen.tap(phone.width / 2, phone.height * 0.7);
  await waitFor('the overlay to go', (s) => s.tapToPlay === false, 10);
  await screenshot('after-tap.png');
});

test('the sound runs once the player has touched the page', async () => {
  await until(page, logLines, 'the audio context to run', async () => {
    const states = await page.evaluate(() => window.pinbounce.audio());
    return states.length > 0 && states.every((state) => state === 'running') ? states : null;
  }, 10);
});

test("a touch drag puts the tutorial's first rope handle onto its pin", async () => {
  const s = await status();
  const from = s.tutorialHandle, to = s.tutorialPin;
  const far = Math.hypot(from.x - to.x, from.y - to.y);
  assert.ok(far > 10, `the handle starts on its pin: ${JSON.stringify(s)}`);
  await page.touchscreen.touchStart(from.x, from.y);
  const steps = 12;
  for (let i = 1; i <= steps; ++i) {
    await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / steps,
                                     from.y + ((to.y - from.y) * i) / steps);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
  await page.touchscreen.touchEnd();
  const done = await waitFor('the handle on the pin', (s) => s.tutorialHandle && s.tutorialPin &&
      Math.hypot(s.tutorialHandle.x - s.tutorialPin.x, s.tutorialHandle.y - s.tutorialPin.y) < 3, 10);
  assert.ok(done.ropesSet >= 1);
  await screenshot('after-drag.png');
});

test('the game runs frames: the rate a second at 390 x 844 x 3', async () => {
  const before = await status();
  await waitFor('three more seconds of frames', (s) => s.seconds >= before.seconds + 3, 20);
  const s = await status();
  console.log(`# ${s.framesLastSecond} frames a second at ${s.screen.join(' x ')} pixels`);
  assert.ok(s.framesLastSecond > 0);
});

test('a hidden page pauses the game until it is shown again', async () => {
  await setHidden(page, true);
  const hidden = await status();
  // Frames still come here (headless), but game time stands still.
  const later = await waitFor('frames while hidden', (s) => s.frames >= hidden.frames + 10 ||
      s.seconds !== hidden.seconds, 10);
  assert.equal(later.seconds, hidden.seconds);
  assert.ok(later.frames >= hidden.frames + 10);
  await setHidden(page, false);
  await waitFor('game time to go on', (s) => s.seconds > hidden.seconds + 0.5, 10);
});

test('the canvas follows the page when it is resized', async () => {
  await page.setViewport({ ...phone, width: 360, height: 740, deviceScaleFactor: 1 });
  await waitFor('the new size', (s) => s.screen[0] === 360 && s.screen[1] === 740, 10);
  await page.setViewport(phone);
  await waitFor('the phone size', (s) => s.screen[0] === 780, 10);
});

test('a tap on the shop buys a ball', async () => {
  // A player past the tutorial with money to spend, in a profile of its own.
  const context = await browser.createBrowserContext();
  const shop = await context.newPage();
  shop.on('console', (m) => logLines.push('shop: ' + m.text()));
  await shop.setViewport(phone);
  const snapshot = JSON.stringify({ values: { Tutorial: 1, Money: 1000 }, version: 1 });
  await shop.evaluateOnNewDocument((text) => {
    if (!localStorage.getItem('pinbounce:/data/prefs.db'))
      localStorage.setItem('pinbounce:/data/prefs.db', text);
  }, snapshot);
  await shop.goto(url);
  const shopStatus = () => shop.evaluate(() => window.pinbounce.status());
  const prefs = () => shop.evaluate(() => window.pinbounce.prefs());
  const wait = (what, check, seconds = 30) => until(shop, logLines, what, async () => {
    const s = await shopStatus();
    return s && check(s) ? s : null;
  }, seconds);
  await wait('the board', (s) => s.open && s.scene === 'Game' && s.frames > 0);
  await shop.touchscreen.tap(phone.width / 2, phone.height * 0.4);
  const s = await wait('the shop', (s) => !s.tapToPlay && s.newBallButton);
  const before = await prefs();
  await shop.touchscreen.tap(s.newBallButton.x, s.newBallButton.y);
  const bought = await until(shop, logLines, 'the purchase', async () => {
    const p = await prefs();
    return (p.Lvl1BallCount ?? 0) > (before.Lvl1BallCount ?? 0) && p;
  }, 10);
  assert.equal(bought.Lvl1BallCount, (before.Lvl1BallCount ?? 0) + 1, JSON.stringify(bought));
  // Hits go on earning meanwhile: the money is what was there, plus what was earned since,
  // less the ball's price on the button (15).
  const earned = Number(bought.totalMoneySTR ?? 0) - Number(before.totalMoneySTR ?? 0);
  assert.equal(before.Money + earned - bought.Money, 15,
               `before ${JSON.stringify(before)}, after ${JSON.stringify(bought)}`);
  console.log(`# bought a ball by a tap: money ${before.Money} -> ${bought.Money}`);
  const png = await shop.screenshot({ encoding: 'base64' });
  writeFileSync(join(out, 'after-purchase.png'), Buffer.from(png, 'base64'));
  await context.close();
});
