// What the page's browser tests share: Debian's chromium through puppeteer-core, a page on a
// phone's viewport that keeps its console, and polling with a deadline.
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';

const chromium = process.env.PINBOUNCE_CHROMIUM || '/usr/bin/chromium';

// A headless Chromium and a page of `viewport` whose console lines and errors go to `logLines`.
export async function openPage(viewport, logLines) {
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: 'new',
    args: ['--headless=new', '--no-sandbox', '--use-angle=swiftshader',
           '--enable-unsafe-swiftshader'],
  });
  const page = await browser.newPage();
  page.on('console', (m) => logLines.push(m.text()));
  page.on('pageerror', (e) => logLines.push('page error: ' + e.message));
  await page.setViewport(viewport);
  return { browser, page };
}

// The game's status as the page reports it (null before the game is there).
export const statusOf = (page) =>
  page.evaluate(() => window.pinbounce && window.pinbounce.status());
export const nextFrame = (page) =>
  page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));

// Polls `check()`, a frame of the page between tries, until it gives something true or
// `seconds` pass; what it gave. A miss names the status and the console's last lines.
export async function until(page, logLines, what, check, seconds = 30) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const v = await check();
    if (v) return v;
    if (Date.now() > deadline)
      assert.fail(`${what}: not within ${seconds} s; status ${JSON.stringify(await statusOf(page))}; ` +
                  `console: ${logLines.slice(-5).join(' | ')}`);
    await nextFrame(page);
  }
}
