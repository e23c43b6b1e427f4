// Installing the game and playing it offline, in headless Chromium (Debian's chromium, through
// puppeteer-core) on a phone's portrait screen: the web app manifest is linked and valid and its
// icons are PNGs of their sizes; the service worker is activated and controls the page after a
// reload; a reload keeps the money, the balls and the ropes (and the rope still owed rises to
// its waiting point, none lying on the basket); and with the network off (and the
// server stopped) a reload still starts the game.
//
//   node tests/web/install.test.mjs SITE_DIR OUTPUT_DIR
//
// Screenshots go to OUTPUT_DIR; the first frame's times with a cold and a warm cache are
// printed. Every wait polls with a deadline.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { nextFrame as nextFrameOf, openPage, statusOf, until as untilOn } from './browser.mjs';
import { serve } from './serve.mjs';

const [siteArg, outArg] = process.argv.slice(2);
const site = resolve(siteArg || 'build-web/site');
const out = resolve(outArg || 'build-web/test-output/web');
mkdirSync(out, { recursive: true });

// The site is served from a copy, which the test of a new build changes.
const served = mkdtempSync(join(tmpdir(), 'pinbounce-site-'));
cpSync(site, served, { recursive: true });
const repo = fileURLToPath(new URL('../..', import.meta.url));

const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// The store's keys a reload must keep: the money and what was bought and set.
const keptKeys = /^(Money|totalMoneySTR|NewBallLevel|NewRopeLevel|MergeBallLevel|LoadedRopeCount|PointSet.*|Tutorial)$/;

let server, url, browser, page;
const logLines = [];

before(async () => {
  ({ server, url } = await serve(served));
  ({ browser, page } = await openPage(phone, logLines));
});

after(async () => {
  writeFileSync(join(out, 'install-console.log'), logLines.join('\n') + '\n');
  await browser?.close();
  if (server?.listening) server.close();
  rmSync(served, { recursive: true, force: true });
});

const status = () => statusOf(page);
const nextFrame = () => nextFrameOf(page);

// Polls `check()` until it gives something true or `seconds` pass; what it gave.
const until = (what, check, seconds = 30) => untilOn(page, logLines, what, check, seconds);

const firstFrame = () => until('a first frame', async () => {
  const s = await status();
  const ms = await page.evaluate(() => window.pinbounce && window.pinbounce.firstFrameMs);
  return s && s.open && s.frames > 0 && ms !== null && s;
});

async function screenshot(name) {
  writeFileSync(join(out, name), await page.screenshot());
}

// The width and height a PNG's header gives, or null for what is not a PNG.
function pngSize(bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (bytes.length < 24 || signature.some((b, i) => bytes[i] !== b)) return null;
  if (bytes.toString('latin1', 12, 16) !== 'IHDR') return null;
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

const figures = {};

// The rope delivered last stands at the rope waiting point (or there is none).
function deliveredRopeWaits(s) {
  const at = s.deliveredRope, point = s.ropePoint;
  return !at || (point && Math.hypot(at.x - point.x, at.y - point.y) < 0.5);
}

// The rope handles that lie on the basket, as "rope R handle H": within its box (1.6 x 0.5
// board units) widened by a handle's radius (0.5). The waiting point stands 2.9 board units
// above the basket, which gives the canvas's pixels a board unit.
function handlesOnTheBasket(s) {
  const unit = (s.basket.y - s.ropePoint.y) / 2.9;
  const out = [];
  s.ropes.forEach((handles, r) => handles.forEach((h, i) => {
    if (h && Math.abs(h.x - s.basket.x) <= 1.3 * unit && Math.abs(h.y - s.basket.y) <= 0.75 * unit)
      out.push(`rope ${r} handle ${i + 1}`);
  }));
  return out;
}

test('the first load starts the game and installs the service worker', async () => {
  await page.goto(url);
  await firstFrame();
  figures.coldMs = await page.evaluate(() => window.pinbounce.firstFrameMs);
  const state = await until('an active service worker', () => page.evaluate(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    return reg && reg.active && reg.active.state === 'activated' && reg.active.state;
  }));
  assert.equal(state, 'activated');
});

test('the manifest is linked and valid, and its icons are PNGs of their sizes', async () => {
  const href = await page.evaluate(() => document.querySelector('link[rel=manifest]')?.href);
  assert.ok(href, 'no <link rel="manifest">');
  const client = await page.createCDPSession();
  const manifest = await client.send('Page.getAppManifest');
  assert.equal(manifest.url, href);
  assert.deepEqual(manifest.errors, [], JSON.stringify(manifest.errors));
  const m = JSON.parse(manifest.data);
  assert.equal(m.name, 'Pinbounce');
  assert.equal(m.display, 'standalone');
  assert.equal(m.orientation, 'portrait');
  assert.match(m.theme_color, /^#[0-9a-f]{6}$/i);
  assert.match(m.background_color, /^#[0-9a-f]{6}$/i);
  for (const key of ['start_url', 'scope']) assert.ok(!/^(\/|[a-z]+:)/i.test(m[key]), `${key} is not relative`);
  const sizes = m.icons.map((i) => i.sizes);
  assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), JSON.stringify(sizes));
  assert.ok(m.icons.some((i) => i.purpose === 'maskable'), 'no maskable icon');
  for (const icon of m.icons) {
    const res = await fetch(new URL(icon.src, href));
    assert.equal(res.status, 200, icon.src);
    const size = pngSize(Buffer.from(await res.arrayBuffer()));
    assert.deepEqual(size, icon.sizes.split('x').map(Number), `${icon.src}: ${size}`);
    // And the browser decodes it.
    const decoded = await page.evaluate(async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    }, new URL(icon.src, href).href);
    assert.deepEqual(decoded, size);
  }
  const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, [], JSON.stringify(installabilityErrors));
  await client.detach();
});

test('after a reload the service worker controls the page', async () => {
  await page.reload();
  await firstFrame();
  const sw = await page.evaluate(async () => ({
    controller: navigator.serviceWorker.controller?.state ?? null,
    caches: await caches.keys(),
  }));
  assert.equal(sw.controller, 'activated');
  assert.equal(sw.caches.length, 1, JSON.stringify(sw.caches));
  assert.match(sw.caches[0], /^pinbounce-[0-9a-f]{16}$/);
  figures.warmMs = await page.evaluate(() => window.pinbounce.firstFrameMs);
});

// The run the page's service events carry (all of one page carry the same).
async function runOfEvents() {
  const runs = await until('the service events of the start', async () => {
    const lines = await page.evaluate(() => window.pinbounce.events());
    return lines.length > 0 && [...new Set(lines.map((l) => JSON.parse(l).run))];
  }, 10);
  assert.equal(runs.length, 1, `events of several runs in one page: ${runs}`);
  return runs[0];
}

test("each load is the event log's next run, counted in the browser's storage", async () => {
  // The profile is fresh: the first load was run 1, the reload above run 2.
  assert.equal(await runOfEvents(), 2);
  await page.reload();
  await firstFrame();
  assert.equal(await runOfEvents(), 3);
  assert.equal(await page.evaluate(() => localStorage.getItem('pinbounce:/data/runs')), '3\n');
});

test('a reload keeps the money, the balls and the ropes', async () => {
  assert.equal((await status()).tapToPlay, true);
  await page.touchscreen.tap(phone.width / 2, phone.height * 0.7);
  await until('the overlay to go', async () => (await status()).tapToPlay === false, 10);
  // The tutorial's first rope: its handle dragged onto its glowing pin.
  const s = await status();
  const from = s.tutorialHandle, to = s.tutorialPin;
  assert.ok(from && to, `no tutorial marks: ${JSON.stringify(s)}`);
  await page.touchscreen.touchStart(from.x, from.y);
  for (let i = 1; i <= 12; ++i) {
    await page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / 12,
                                     from.y + ((to.y - from.y) * i) / 12);
    await nextFrame();
  }
  await page.touchscreen.touchEnd();
  await until('a rope set', async () => (await status()).ropesSet >= 1, 10);
  // Some game seconds, so that the balls hit the rope and earn.
  const t0 = (await status()).seconds;
  await until('four game seconds', async () => (await status()).seconds >= t0 + 4, 30);
  // The page hidden, as when the player leaves it: the game pauses and the store is written.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const kept = (prefs) => Object.fromEntries(Object.entries(prefs).filter(([k]) => keptKeys.test(k)));
  const before = kept(await page.evaluate(() => window.pinbounce.prefs()));
  const ropesBefore = (await status()).ropesSet;
  await screenshot('before-reload.png');
  assert.ok(Number.isInteger(before.Money) && Number.isInteger(before.LoadedRopeCount),
            `the store lacks the money or the ropes: ${JSON.stringify(before)}`);
  const stored = await page.evaluate(() => {
    const key = Object.keys(localStorage).find((k) => k.startsWith('pinbounce:') && k.endsWith('prefs.db'));
    return key ? JSON.parse(localStorage.getItem(key)).values : null;
  });
  assert.deepEqual(kept(stored), before, 'the browser storage differs from the running store');

  await page.reload();
  await firstFrame();
  await until('the board after the reload', async () => (await status()).scene === 'Game');
  const after = kept(await page.evaluate(() => window.pinbounce.prefs()));
  assert.deepEqual(after, before);
  // A rope still owed is delivered at every start below the board and rises through the
  // basket to its waiting point in a game second, as on the desktop; the picture of the board
  // after the reload is taken once it stands there, and no rope lies on the basket.
  const s2 = await until('the ropes after the reload, the delivered one at its waiting point',
                         async () => {
    const s = await status();
    return s.ropesSet === ropesBefore && deliveredRopeWaits(s) && s;
  }, 10);
  assert.equal(s2.ropesSet, ropesBefore);
  console.log(`# kept across the reload: ${JSON.stringify(after)}, ${ropesBefore} rope(s) set`);
  await screenshot('after-reload.png');
  // The board as the picture shows it.
  const shown = await status();
  assert.ok(deliveredRopeWaits(shown), `the delivered rope is not at its waiting point: ` +
            `${JSON.stringify(shown.deliveredRope)}, not ${JSON.stringify(shown.ropePoint)}`);
  assert.deepEqual(handlesOnTheBasket(shown), [], `ropes on the basket: ${JSON.stringify(shown)}`);
});

// The service worker the build writes for a site folder: its cache's name and its files.
function writeServiceWorker(dir) {
  const r = spawnSync('cmake', [`-DSITE=${dir}`, `-DTEMPLATE=${join(repo, 'web/sw.js')}`,
                                `-DOUTPUT=${join(dir, 'sw.js')}`, '-P',
                                join(repo, 'cmake/WebServiceWorker.cmake')], { encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
  const text = readFileSync(join(dir, 'sw.js'), 'utf8');
  return { cache: text.match(/const CACHE = '([^']+)'/)[1],
           files: eval(text.match(/const FILES = (\[[^\]]*\])/)[1]) };
}

test("the service worker's cache is named from the site's content and lists all of it", () => {
  const built = writeServiceWorker(served);
  assert.match(built.cache, /^pinbounce-[0-9a-f]{16}$/);
  for (const f of ['./', 'index.html', 'loader.js', 'install.js', 'pinbounce.js', 'pinbounce.wasm',
                   'pinbounce.data', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png',
                   'icon-maskable-512.png', 'style.css'])
    assert.ok(built.files.includes(f), `${f} is not cached: ${built.files}`);
  assert.ok(!built.files.includes('sw.js') && !built.files.includes('remote-config.json'));
  // The same files give the same name; a changed file gives another.
  assert.equal(writeServiceWorker(served).cache, built.cache);
  writeFileSync(join(served, 'remote-config.json'), '{}');
  assert.equal(writeServiceWorker(served).cache, built.cache, 'remote-config.json is not cached');
  rmSync(join(served, 'remote-config.json'));
  appendFileSync(join(served, 'style.css'), '\n/* a new build */\n');
  assert.notEqual(writeServiceWorker(served).cache, built.cache);
});

test('a new build replaces the old cache', async () => {
  const old = await page.evaluate(() => caches.keys());
  const { cache } = writeServiceWorker(served);
  assert.notDeepEqual(old, [cache]);
  // Headless Chromium holds a service worker's update checks until its start-up counts as
  // done, about a minute after it was launched; hence the long deadline.
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  const keys = await until('only the new cache', async () => {
    const keys = await page.evaluate(() => caches.keys());
    return keys.length === 1 && keys[0] === cache && keys;
  }, 120);
  assert.deepEqual(keys, [cache]);
  const css = await page.evaluate(async () => (await (await caches.open((await caches.keys())[0]))
      .match('style.css')).text());
  assert.match(css, /a new build/);
});

test('with the network off a reload still starts the game', async () => {
  // The page's network is switched off, and the server stops too: the service worker's own
  // requests (remote-config.json, network first) find no network either.
  await page.setOfflineMode(true);
  server.closeAllConnections();
  await new Promise((done) => server.close(done));
  await page.reload();
  const s = await firstFrame();
  assert.equal(s.scene, 'Game');
  figures.offlineMs = await page.evaluate(() => window.pinbounce.firstFrameMs);
  await until('the tutorial marks offline', async () => {
    const s = await status();
    return s.tutorialHandle && s.tutorialPin;
  }, 10);
  await screenshot('offline-first-frame.png');
  console.log(`# first frame after navigation: ${Math.round(figures.coldMs)} ms cold (no ` +
              `service worker), ${Math.round(figures.warmMs)} ms warm (from its cache), ` +
              `${Math.round(figures.offlineMs)} ms offline`);
});
