// What the page's browser tests share: Debian's chromium through puppeteer-core, a page on a
// phone's viewport that keeps its console, and polling with a deadline.
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';

// The browser: PINBOUNCE_CHROMIUM, else the first chromium on PATH.
export function chromiumPath() {
  if (process.env.PINBOUNCE_CHROMIUM) return process.env.PINBOUNCE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    const candidate = join(dir, 'chromium');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error('no chromium on PATH (or set PINBOUNCE_CHROMIUM)');
}

// Headless, drawing WebGL with SwiftShader; no background connections (the machine's network
// refuses them, many at a time). Chromium starts as root only without its sandbox.
export function launchBrowser() {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-quic', '--no-first-run'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: chromiumPath(), headless: 'new', args });
}

// A headless Chromium and a page of `viewport` whose console lines and errors go to `logLines`.
export async function openPage(viewport, logLines) {
  const browser = await launchBrowser();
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

// The page hidden or shown again, as when the player leaves it and comes back: hidden, the
// game pauses and its time stands still (headless Chromium still draws frames).
export const setHidden = (page, hidden) => page.evaluate((hidden) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(document, 'visibilityState',
                        { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);
