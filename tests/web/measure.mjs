// The figures docs/web.md gives for the page in headless Chromium at 390 x 844 points, device
// scale 3, with touch: the time from navigation to the first frame (median of the loads), and
// the frames a second over ten seconds of play after the first tap.
//
//   node tests/web/measure.mjs [SITE_DIR] [LOADS]
import puppeteer from 'puppeteer-core';
import { resolve } from 'node:path';
import { serve } from './serve.mjs';

const site = resolve(process.argv[2] || 'build-web/site');
const loads = Number(process.argv[3] || 5);
const { server, url } = await serve(site);
const browser = await puppeteer.launch({
  executablePath: process.env.PINBOUNCE_CHROMIUM || '/usr/bin/chromium',
  headless: 'new',
  args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});

async function until(page, check, seconds) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const s = await page.evaluate(() => window.pinbounce && window.pinbounce.status());
    if (s && check(s)) return s;
    if (Date.now() > deadline) throw new Error('no answer in time: ' + JSON.stringify(s));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
}

const firstFrames = [];
let rate = null;
for (let i = 0; i < loads; ++i) {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
                           hasTouch: true });
  await page.goto(url);
  await until(page, (s) => s.open && s.frames > 0, 30);
  firstFrames.push(await page.evaluate(() => window.pinbounce.firstFrameMs));
  if (i === loads - 1) {
    await page.touchscreen.tap(195, 600);
    const start = await until(page, (s) => !s.tapToPlay, 10);
    const t0 = Date.now();
    const end = await until(page, () => Date.now() - t0 >= 10000, 30);
    rate = { fps: ((end.frames - start.frames) * 1000) / (Date.now() - t0), screen: end.screen };
  }
  await page.close();
}
firstFrames.sort((a, b) => a - b);
console.log(JSON.stringify({
  firstFrameMs: { median: Math.round(firstFrames[firstFrames.length >> 1]),
                  all: firstFrames.map(Math.round) },
  framesPerSecond: Math.round(rate.fps * 10) / 10,
  screen: rate.screen,
}));
await browser.close();
server.close();
