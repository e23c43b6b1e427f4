// The figures docs/web.md gives for the page in headless Chromium at 390 x 844 points, device
// scale 3, with touch: the time from navigation to the first frame (median of the loads), then
// the frames a second and the wall time a frame of each phase (update, physics, the draw list,
// drawing; as the desktop's --measure prints them) over `SECONDS` of play on a board of `BALLS`
// balls in play: the tutorial done, the balls of level 1 in the store, the infinite loop on (the
// A key) for the whole run, and the stage target, advertisements, offers and gift boxes out of
// the way (the remote configuration scripts/bench-window uses).
//
//   node tests/web/measure.mjs [SITE_DIR] [LOADS] [BALLS] [SECONDS] [SCREENSHOT.png]
import { resolve } from 'node:path';
import { launchBrowser } from './browser.mjs';
import { serve } from './serve.mjs';

const site = resolve(process.argv[2] || 'build-web/site');
const loads = Number(process.argv[3] || 5);
const balls = Number(process.argv[4] || 50);
const seconds = Number(process.argv[5] || 10);
const screenshot = process.argv[6];

const remoteConfig = JSON.stringify({
  InfiniteLoopActiveTime: 1000000, EconomyOptions: '{"basePrice":[2000000000]}',
  InterstitialFrequency: 1000000, UseFirstInter: false, OfferFrequency: 1000000,
  BallonOfferFrequency: 1000000, GiftBoxAppear: 1000000,
});
const { server, url } = await serve(site, 0, '127.0.0.1', { '/remote-config.json': remoteConfig });
const browser = await launchBrowser();

async function until(page, check, within) {
  const deadline = Date.now() + within * 1000;
  for (;;) {
    const s = await page.evaluate(() => window.pinbounce && window.pinbounce.status());
    if (s && check(s)) return s;
    if (Date.now() > deadline) throw new Error('no answer in time: ' + JSON.stringify(s));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
}

async function phonePage() {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
                           hasTouch: true });
  return page;
}

// The first frames of fresh pages (the first run of the game).
const firstFrames = [];
for (let i = 0; i < loads; ++i) {
  const page = await phonePage();
  await page.goto(url);
  await until(page, (s) => s.open && s.frames > 0, 30);
  firstFrames.push(await page.evaluate(() => window.pinbounce.firstFrameMs));
  await page.close();
}
firstFrames.sort((a, b) => a - b);

// The board of balls, in a profile of its own so that the store holds only what it sets.
const context = await browser.createBrowserContext();
const page = await context.newPage();
await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
                         hasTouch: true });
const snapshot = JSON.stringify({ values: { Tutorial: 1, Lvl1BallCount: balls }, version: 1 });
await page.evaluateOnNewDocument((text) => {
  localStorage.setItem('pinbounce:/data/prefs.db', text);
}, snapshot);
await page.goto(url);
await until(page, (s) => s.open && s.scene === 'Game' && s.frames > 0, 30);
await page.keyboard.press('a');
await page.touchscreen.tap(195, 600);
await until(page, (s) => !s.tapToPlay, 10);
// The balls leave the queue one by one: the figures start once they are all in play.
const settle = Date.now();
await until(page, () => Date.now() - settle >= 3000, 30);
const measure = () => page.evaluate(() => window.pinbounce.measure());
const a = await measure();
const t0 = Date.now();
await until(page, () => Date.now() - t0 >= seconds * 1000, seconds + 30);
const b = await measure();
const wall = (Date.now() - t0) / 1000;
const frames = b.frames - a.frames;
const phase = (name) => (b.phaseMsPerFrame[name] * b.frames - a.phaseMsPerFrame[name] * a.frames) / frames;
const round = (x, d = 3) => Math.round(x * 10 ** d) / 10 ** d;
const end = await page.evaluate(() => window.pinbounce.status());
if (screenshot) await page.screenshot({ path: screenshot });
console.log(JSON.stringify({
  firstFrameMs: { median: Math.round(firstFrames[firstFrames.length >> 1]),
                  all: firstFrames.map(Math.round) },
  board: { balls, screen: end.screen, wallSeconds: round(wall, 2),
           gameSeconds: round(b.seconds - a.seconds, 2) },
  framesPerSecond: round(frames / wall, 1),
  wallMsPerFrame: { update: round(phase('update')), physics: round(phase('physics')),
                    drawList: round(phase('drawList')), drawing: round(phase('drawing')) },
}));
await browser.close();
server.close();
