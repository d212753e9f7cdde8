// The game in a real browser, as a phone would have it: headless Chromium with a 412 x 915 touch
// screen at 2.625 device pixels per CSS pixel, driven by DevTools touch events, judged by the
// game's console lines and by the pixels of screenshots.
//
//   node web/browser-test.mjs build-web/site      (web/browser-test.sh installs what this needs)
//
// One fresh browser profile per run, kept across the reload, so the stored progress starts empty
// and what the tutorial stores must come back out of IndexedDB. One PASS/FAIL line per case; the
// exit status is non-zero when any failed. Screenshots go to build-web/screenshots/.
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { serve } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = resolve(process.argv[2] || 'build-web/site');
const shots = resolve(site, '..', 'screenshots');
const nodeDir = process.env.QUORVANE_WEB_NODE ||
  join(process.env.XDG_CACHE_HOME || join(process.env.HOME, '.cache'), 'quorvane-web', 'node');
const chromium = process.env.QUORVANE_CHROMIUM || '/usr/bin/chromium';
const puppeteer = createRequire(join(nodeDir, 'package.json'))('puppeteer-core');

// The phone: CSS pixels, and the screen's height the game measures a swipe's strength against.
const W = 412, H = 915, RATIO = 2.625;
// Where the layout puts things, in CSS pixels (the 1080 x 1920 canvas fitted to the width, so one
// canvas unit is 412 / 1080 px and buttons anchored to the bottom keep their distance from it).
const unit = W / 1080;
const fromBottom = (units) => H - units * unit;
const PLAY = { x: W / 2, y: fromBottom(540) };          // the intro's Play button
const CREDITS = { x: W / 2, y: fromBottom(300) };       // the intro's Credits button
const DEMO_PLAY = { x: W / 2, y: fromBottom(560) };     // the tutorial's Play button, at its end
const FRUIT = { x: W / 2, y: H * (1 - 0.2172) };        // the charged apple (the swipe hint's fruit spot)
const HOLD_AT = { x: W / 2, y: H * (1 - 0.2578) };      // the hold hint's spot on the banana
const ORANGE_AT = { x: W / 2, y: H * (1 - 0.1875) };    // the last lesson's orange, which waits lower
const ORANGE_SPOT = { x0: ORANGE_AT.x - 30, y0: ORANGE_AT.y - 30, x1: ORANGE_AT.x + 30, y1: ORANGE_AT.y + 30 };
// The fruit spot, above the hint's hand, which passes over the lower half of the fruit.
const SPOT = { x0: FRUIT.x - 44, y0: FRUIT.y - 44, x1: FRUIT.x + 44, y1: FRUIT.y - 4 };
// Straight up from the spot, where a thrown fruit flies and lands.
const ABOVE = { x0: FRUIT.x - 80, y0: 240, x1: FRUIT.x + 80, y1: FRUIT.y - 60 };
// The credits panel, below the title.
const PANEL = { x0: 30, y0: 160, x1: W - 30, y1: 455 };

// The remote-configuration environment the game asks for, as the game's source names it.
function environmentId() {
  try {
    return (/RemoteConfigEnvironmentID\s*=\s*"([^"]+)"/.exec(readFileSync(join(here, '..', 'src', 'core', 'Config.cpp'), 'utf8')) || [])[1];
  } catch { return undefined; }
}
const ENVIRONMENT = environmentId();
// A credits text of a colour nothing else in the scene has, big enough to count.
const REMOTE_COLOUR = [255, 43, 214];
const REMOTE_CREDITS = '<size=96><color=#ff2bd6>Remote credits\nfrom the test</color></size>';

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// ---- screenshots: a small PNG reader (8-bit RGB or RGBA, as Chromium writes them) ----

function decodePng(buf) {
  let pos = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const kind = buf.toString('latin1', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      depth = body[8]; type = body[9]; interlace = body[12];
    } else if (kind === 'IDAT') idat.push(body);
    else if (kind === 'IEND') break;
    pos += 12 + len;
  }
  if (depth !== 8 || (type !== 2 && type !== 6) || interlace) throw new Error(`unexpected PNG (depth ${depth}, type ${type})`);
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const raw = inflateSync(Buffer.concat(idat));
  const px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], src = y * (stride + 1) + 1, row = y * stride, prev = row - stride;
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? px[row + i - bpp] : 0, b = y > 0 ? px[prev + i] : 0, c = i >= bpp && y > 0 ? px[prev + i - bpp] : 0;
      let v = raw[src + i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      px[row + i] = v & 255;
    }
  }
  return { width, height, bpp, px, scale: width / W };
}

// Reads in CSS pixels.
function rgb(img, x, y) {
  const i = (Math.min(img.height - 1, Math.round(y * img.scale)) * img.width + Math.min(img.width - 1, Math.round(x * img.scale))) * img.bpp;
  return [img.px[i], img.px[i + 1], img.px[i + 2]];
}
// The mean colour of a small square around a point.
function patch(img, x, y, r = 3) {
  const sum = [0, 0, 0];
  let n = 0;
  for (let dy = -r; dy <= r; dy++) for (let dx = -r; dx <= r; dx++) { const c = rgb(img, x + dx, y + dy); sum[0] += c[0]; sum[1] += c[1]; sum[2] += c[2]; n++; }
  return sum.map((s) => Math.round(s / n));
}
// The share of a box's pixels that pass a test, sampled every device pixel.
function share(img, box, test) {
  let hit = 0, n = 0;
  for (let y = Math.round(box.y0 * img.scale); y < Math.round(box.y1 * img.scale); y++) {
    for (let x = Math.round(box.x0 * img.scale); x < Math.round(box.x1 * img.scale); x++) {
      const i = (y * img.width + x) * img.bpp;
      if (test(img.px[i], img.px[i + 1], img.px[i + 2])) hit++;
      n++;
    }
  }
  return n ? hit / n : 0;
}
const pct = (v) => (v * 100).toFixed(1) + '%';
const red = (r, g, b) => r > 170 && g < 90 && b < 90;                      // the apple
const yellow = (r, g, b) => r > 200 && g > 165 && b < 120;                 // the banana and the hold hint's ring
const orange = (r, g, b) => r > 215 && g > 110 && g < 190 && b < 70;       // the orange
const near = (c, want, tolerance) => c.every((v, i) => Math.abs(v - want[i]) <= tolerance);
const isSky = (c) => c[2] > 200 && c[2] > c[0] + 60 && c[1] > 150;
const isPlayOrange = (c) => near(c, [255, 138, 61], 40);
const isWhite = (c) => c.every((v) => v > 225);
const isGrass = (c) => c[1] > 150 && c[1] > c[0] + 40 && c[1] > c[2] + 40;
const isRemote = (r, g, b) => near([r, g, b], REMOTE_COLOUR, 45);

// ---- the run ----

const results = [];
const logs = [];        // { at, text } of every console line and page error, in order
let page, cdp, browser, siteServer, configServer, profile;
const t0 = Date.now();
const elapsed = () => ((Date.now() - t0) / 1000).toFixed(1) + ' s';

async function launch() {
  siteServer = await serve(site, 0);
  profile = mkdtempSync(join(tmpdir(), 'quorvane-browser-'));
  const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync', '--disable-quic'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args, protocolTimeout: 60000,
    handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false });
  page = (await browser.pages())[0] || await browser.newPage();
  await page.setViewport({ width: W, height: H, deviceScaleFactor: RATIO, isMobile: true, hasTouch: true });
  page.on('console', (m) => logs.push({ at: Date.now(), text: m.text(), type: m.type(), url: m.location()?.url || '' }));
  page.on('pageerror', (e) => logs.push({ at: Date.now(), text: '[page error] ' + e.message, type: 'pageerror' }));
  cdp = await page.createCDPSession();
}

async function shot(name) {
  const png = Buffer.from(await page.screenshot({ type: 'png' }));
  writeFileSync(join(shots, name + '.png'), png);
  return decodePng(png);
}

// Touches, in CSS pixels of the page.
const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y]) => ({ x, y })) });
async function tap(at) {
  await touch('touchStart', [[at.x, at.y]]);
  await sleep(80);
  await touch('touchEnd', []);
}
// A flick straight up over `fraction` of the screen's height, in a few moves a frame or so apart.
async function swipe(from, fraction, holdMs = 0) {
  await touch('touchStart', [[from.x, from.y]]);
  // A finger kept down wobbles a pixel; the game reads it as held all the same.
  for (let t = 0; t < holdMs; t += 100) { await sleep(100); await touch('touchMove', [[from.x, from.y - (t / 100) % 2]]); }
  const steps = 6;
  for (let i = 1; i <= steps; i++) { await sleep(40); await touch('touchMove', [[from.x, from.y - fraction * H * i / steps]]); }
  await sleep(40);
  await touch('touchEnd', []);
}

// The console lines since a mark, and waiting for one.
const mark = () => logs.length;
const since = (m) => logs.slice(m).map((l) => l.text);
async function waitLog(re, ms, m = 0) {
  const end = Date.now() + ms;
  for (;;) {
    const i = logs.findIndex((l, k) => k >= m && re.test(l.text));
    if (i >= 0) return i;
    if (Date.now() > end) return -1;
    await sleep(50);
  }
}
async function needLog(re, ms, m, what) {
  const i = await waitLog(re, ms, m);
  if (i < 0) throw new Error(`${what}: no console line matching ${re} within ${ms / 1000} s`);
  return i;
}
// Screenshots until one passes `test` (the image saved under `name` is the last one taken).
async function waitPixels(name, ms, test) {
  const end = Date.now() + ms;
  for (;;) {
    const img = await shot(name);
    if (test(img)) return img;
    if (Date.now() > end) return null;
    await sleep(250);
  }
}

// Loads the page and waits for the game's first frame; dismisses the tap-to-play layer, which the
// page shows when the browser keeps sound off until a touch. Returns what it saw.
async function open(query, reload = false) {
  const m = mark();
  if (reload) await page.reload({ waitUntil: 'load' });
  else await page.goto(`http://127.0.0.1:${siteServer.address().port}/${query}`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.Module && Module.quorvane && Module.quorvane.firstFrameMs !== null, { timeout: 30000 });
  const state = await page.evaluate(() => ({
    firstFrameMs: Math.round(Module.quorvane.firstFrameMs),
    loadingHidden: document.getElementById('loading').classList.contains('hidden'),
    tapShown: !document.getElementById('tap').classList.contains('hidden'),
  }));
  if (state.tapShown) {
    const img = await shot('tap-to-play');
    state.tapColour = patch(img, W / 2 - 70, H / 2);
    await tap({ x: W / 2, y: H / 2 });
    await page.waitForFunction(() => document.getElementById('tap').classList.contains('hidden'), { timeout: 5000 });
    state.sound = await page.evaluate(async () => {
      const ctx = Module.SDL2 && Module.SDL2.audioContext;
      for (let i = 0; ctx && ctx.state !== 'running' && i < 20; i++) await new Promise((ok) => setTimeout(ok, 50));
      return ctx ? ctx.state : 'none';
    });
  }
  state.mark = m;
  return state;
}

async function run(id, title, needs, body) {
  const missing = needs.filter((n) => !results.find((r) => r.id === n && r.ok));
  let ok = false, detail;
  if (missing.length) {
    detail = `not run: needs ${missing.join(', ')}`;
  } else {
    try {
      detail = await Promise.race([body(), sleep(100000).then(() => { throw new Error('took over 100 s'); })]);
      ok = true;
    } catch (e) {
      detail = e.message;
    }
  }
  results.push({ id, ok });
  console.log(`${ok ? 'PASS' : 'FAIL'} ${id}. ${title}: ${detail} [${elapsed()}]`);
}
const expect = (cond, what) => { if (!cond) throw new Error(what); };
const c = (v) => `(${v.join(',')})`;

// a. The page loads and the intro shows.
async function intro() {
  const s = await open('?seed=7');
  expect(s.loadingHidden, 'the loading layer is still up after the first frame');
  await needLog(/Start loading scene Intro/, 15000, s.mark, 'intro');
  await needLog(/Loading complete/, 15000, s.mark, 'intro');
  // The buttons and the title come in with a short animation, through the fade from the loader.
  const img = await waitPixels('intro', 6000, introShown);
  expect(img, 'the intro never showed');
  const sky = patch(img, 24, 12), play = patch(img, PLAY.x - 70, PLAY.y), credits = patch(img, CREDITS.x - 78, CREDITS.y);
  const grass = patch(img, W / 2, H - 20), loading = await page.evaluate(() => getComputedStyle(document.getElementById('loading')).display);
  expect(isSky(sky), `no sky at the top: ${c(sky)}`);
  expect(isPlayOrange(play), `no orange Play button at ${Math.round(PLAY.x)},${Math.round(PLAY.y)}: ${c(play)}`);
  expect(isWhite(credits), `no white Credits button at ${Math.round(CREDITS.x)},${Math.round(CREDITS.y)}: ${c(credits)}`);
  expect(isGrass(grass), `the grass at the bottom is not bright (a layer over the game?): ${c(grass)}`);
  expect(loading === 'none', `the loading layer is shown (display ${loading})`);
  const tapped = s.tapShown ? `tap-to-play layer shown ${c(s.tapColour)} and gone after a tap, sound ${s.sound}` : 'no tap-to-play layer (sound allowed)';
  firstFrame = s.firstFrameMs;
  expect(!s.tapShown || isPlayOrange(s.tapColour), `the tap-to-play button is not orange: ${c(s.tapColour)}`);
  return `first frame ${s.firstFrameMs} ms after navigation; sky ${c(sky)} at the top, Play ${c(play)}, Credits ${c(credits)}, ` +
    `grass ${c(grass)}, loading layer gone; ${tapped}`;
}
let firstFrame = null;
// The intro in place: sky, Play, Credits and bright grass, no veil or layer over it. What fails is
// told by the checks on the last picture.
const introShown = (i) => isSky(patch(i, 24, 12)) && isPlayOrange(patch(i, PLAY.x - 70, PLAY.y)) &&
  isWhite(patch(i, CREDITS.x - 78, CREDITS.y)) && isGrass(patch(i, W / 2, H - 20));

// h. Escape on the intro reaches the game, which cannot close a tab and so stays as it is; the
// tap on Play after it (b) shows the page still running.
async function escapeOnIntro() {
  const m = mark();
  await page.keyboard.press('Escape');
  await needLog(/Back on the intro: the game stays/, 5000, m, 'after Escape');
  await sleep(500);
  const ended = since(m).find((t) => /Drew \d+ frames/.test(t));
  expect(!ended, `the game ended after Escape: "${ended}"`);
  const img = await shot('intro-after-escape');
  const play = patch(img, PLAY.x - 70, PLAY.y);
  expect(isPlayOrange(play), `the intro's Play button is gone after Escape: ${c(play)}`);
  return `"Back on the intro" logged, no end of the game, Play ${c(play)} still shown`;
}

// b. A tap on Play starts the tutorial.
async function tutorial() {
  const m = mark();
  await tap(PLAY);
  await needLog(/Start loading scene \w+/, 10000, m, 'after the tap on Play');
  const loaded = since(m).find((t) => /Start loading scene/.test(t));
  expect(/scene Demo$/.test(loaded.trim()), `the tap loaded another scene: "${loaded.trim()}"`);
  await needLog(/Loading complete/, 10000, m, 'the tutorial');
  await needLog(/ThrowManager activated/, 10000, m, 'the tutorial\'s throw input');
  const img = (await waitPixels('tutorial', 6000, (i) => share(i, SPOT, red) > 0.3 && near(patch(i, 48, 214), [45, 28, 80], 30))) ||
    await shot('tutorial');
  const apple = share(img, SPOT, red), card = patch(img, 48, 214);
  expect(apple > 0.3, `no apple at the fruit spot (red ${pct(apple)})`);
  expect(near(card, [45, 28, 80], 30), `no hint card under the title: ${c(card)}`);
  return `"${loaded.trim()}", throw input on; apple at the fruit spot (red ${pct(apple)}), hint card ${c(card)}`;
}

// c. A swipe throws the apple; a throw strong enough moves the tutorial on to the banana.
async function throwApple() {
  const before = share(await shot('tutorial'), SPOT, red);
  expect(before > 0.3, `no apple to throw (red ${pct(before)})`);
  const thrownAt = Date.now();
  await swipe(FRUIT, 0.5);
  await sleep(200);
  const img = await shot('throw');
  const left = share(img, SPOT, red), flying = share(img, ABOVE, red);
  expect(left < 0.03, `the apple is still at the fruit spot (red ${pct(left)})`);
  expect(flying > 0.002, `no apple above the fruit spot (red ${pct(flying)})`);
  // The tutorial answers two seconds after the throw and hands out the banana a second later;
  // a weak throw would have brought the apple back instead.
  const next = await waitPixels('lesson-2', 6000, (i) => share(i, SPOT, yellow) > 0.08 && share(i, SPOT, red) < 0.03);
  const waited = ((Date.now() - thrownAt) / 1000).toFixed(1);
  expect(next, `no banana at the fruit spot ${waited} s after the throw (yellow ${pct(share(await shot('lesson-2'), SPOT, yellow))})`);
  return `swipe of half the screen: the apple left its spot (red ${pct(before)} -> ${pct(left)}) and flies above it ` +
    `(red ${pct(flying)}); ${waited} s later the banana lesson (yellow ${pct(share(next, SPOT, yellow))} at the spot)`;
}

// d. The other two lessons, the stored progress, and the round after a reload.
async function completeAndReload() {
  // A crazy banana: held half a second on the banana, then flicked; only a crazy one bursts.
  let m = mark();
  await swipe(HOLD_AT, 0.5, 1000);
  await needLog(/Explosive banana/, 5000, m, 'the held banana');
  await needLog(/Holder instantiated/, 10000, m, 'the last lesson\'s holder');
  const seen = ['banana burst'];
  // The last lesson: the orange at the target, which straight swipes of 0.38 to 0.44 of the
  // screen knock down. The holder bobs, so a throw may fall short or long; each miss brings a new
  // orange three seconds later.
  let hitWith = null;
  const strengths = [0.41, 0.40, 0.42, 0.39, 0.43, 0.38, 0.41];
  for (const f of strengths) {
    const ready = await waitPixels('lesson-3', 6000, (i) => share(i, ORANGE_SPOT, orange) > 0.2);
    expect(ready, `no orange at its spot (orange ${pct(share(await shot('lesson-3'), ORANGE_SPOT, orange))})`);
    m = mark();
    await swipe(ORANGE_AT, f);
    if ((await waitLog(/Uncharge/, 3000, m)) >= 0) { hitWith = f; break; }
    seen.push(`orange at ${f} missed`);
  }
  expect(hitWith !== null, `the target stayed up (${seen.join(', ')})`);
  seen.push(`orange at ${hitWith} knocked the target down`);
  const done = await waitPixels('tutorial-done', 5000, (i) => isPlayOrange(patch(i, DEMO_PLAY.x - 70, DEMO_PLAY.y)));
  expect(done, 'no Play button at the end of the tutorial');
  await page.waitForFunction(() => Module.quorvanePersisted(), { timeout: 10000 });

  const s = await open('', true);
  await needLog(/animation shown: True/, 10000, s.mark, 'the stored progress after the reload');
  await needLog(/Loading complete/, 15000, s.mark, 'the intro after the reload');
  expect(await waitPixels('intro-again', 6000, introShown), 'the intro never showed after the reload');
  m = mark();
  await tap(PLAY);
  await needLog(/Start loading scene \w+/, 10000, m, 'after the tap on Play');
  const loaded = since(m).find((t) => /Start loading scene/.test(t)).trim();
  expect(/scene Game$/.test(loaded), `after the reload Play loaded "${loaded}", not the round`);
  await needLog(/Loading complete/, 10000, m, 'the round');
  const img = (await waitPixels('round', 6000, (i) => isSky(patch(i, 24, 12)))) || await shot('round');
  const sky = patch(img, 24, 12);
  expect(isSky(sky), `the round shows no sky at the top: ${c(sky)}`);
  return `${seen.join(', ')}; stored and synced; after the reload (first frame ${s.firstFrameMs} ms) the store says ` +
    `the tutorial was shown and Play loads "${loaded}"`;
}

// e. Values from a remote-configuration service on this machine reach the game.
async function remoteConfig() {
  expect(ENVIRONMENT, 'no remote environment id found in src/core/Config.cpp');
  const asked = [];
  configServer = createServer((req, res) => {
    asked.push(`${req.method} ${req.url} from ${req.headers.origin || 'no origin'}`);
    const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Methods': 'GET, OPTIONS', 'Access-Control-Allow-Headers': '*' };
    if (req.method === 'OPTIONS') { res.writeHead(204, cors).end(); return; }
    const path = new URL(req.url, 'http://x').pathname;
    if (req.method !== 'GET' || path !== `/config/${ENVIRONMENT}`) { res.writeHead(404, cors).end('{}'); return; }
    res.writeHead(200, { ...cors, 'Content-Type': 'application/json' }).end(JSON.stringify({ Credits: REMOTE_CREDITS }));
  });
  await new Promise((ok) => configServer.listen(0, '127.0.0.1', ok));
  const address = `http://127.0.0.1:${configServer.address().port}`;
  const s = await open(`?seed=7&remote-config=${encodeURIComponent(address)}`);
  const answer = await needLog(/Remote Config request (succeeded|failed)/, 10000, s.mark, 'the remote configuration');
  expect(/succeeded/.test(logs[answer].text), `the game says: "${logs[answer].text.trim()}" (asked: ${asked.join('; ') || 'nothing'})`);
  const gets = asked.filter((a) => a.startsWith('GET'));
  expect(gets.length === 1, `expected one GET, saw: ${asked.join('; ')}`);
  await needLog(/Loading complete/, 15000, s.mark, 'the intro');
  expect(await waitPixels('intro-remote', 6000, introShown), 'the intro never showed');
  const m = mark();
  await tap(CREDITS);
  await needLog(/Start loading scene Credits/, 10000, m, 'after the tap on Credits');
  await needLog(/Loading complete/, 10000, m, 'the credits');
  const img = (await waitPixels('credits', 6000, (i) => share(i, PANEL, isRemote) > 0.01)) || await shot('credits');
  const text = share(img, PANEL, isRemote);
  expect(text > 0.01, `the remote credits text is not on the panel (its colour covers ${pct(text)})`);
  return `the game asked "${gets[0]}" and says it succeeded; the served credits text covers ${pct(text)} of the panel in its colour`;
}

// g. A hidden tab pauses the game at once (sound and all), and showing it again resumes it.
async function pausesWhenHidden() {
  const m = mark();
  const other = await browser.newPage();
  await other.bringToFront();
  await needLog(/Paused: the game is out of sight/, 5000, m, 'with the tab hidden');
  const state = await page.evaluate(() => document.visibilityState);
  const m2 = mark();
  await page.bringToFront();
  await other.close();
  await needLog(/Resumed/, 5000, m2, 'with the tab shown again');
  return `the page was ${state}: "Paused" at once, "Resumed" when shown again`;
}

// h. A language in the address takes the place of the browser's; a malformed one is ignored.
async function language() {
  const s = await open('?seed=7&lang=pl');
  const said = await needLog(/Interface language: \w+/, 10000, s.mark, 'with ?lang=pl');
  expect(/language: PL/.test(logs[said].text), `the game says: "${logs[said].text.trim()}"`);
  const bad = await open('?seed=7&lang=polish');
  await needLog(/ignoring lang in the address/, 5000, bad.mark, 'with ?lang=polish');
  const again = await needLog(/Interface language: \w+/, 10000, bad.mark, 'with ?lang=polish');
  expect(!/language: PL/.test(logs[again].text), `?lang=polish still gave Polish`);
  return `?lang=pl: "${logs[said].text.trim()}"; ?lang=polish ignored, "${logs[again].text.trim()}"`;
}

// f. Nothing went wrong on the way.
async function noErrors() {
  // The game's own error lines, the page's uncaught exceptions, and the browser's errors (a file
  // of the page that failed to load, a sync that failed).
  const bad = logs.filter((l) => /^\s*\[error\]/.test(l.text) || l.type === 'pageerror' || l.type === 'error');
  expect(bad.length === 0, bad.map((l) => l.text.trim()).join(' | '));
  return `${logs.length} console lines, none an error`;
}

// Stopped in the middle (too long, the script's time limit, Ctrl-C): at once, nothing more
// printed, the browser's processes and the profile gone too.
let finishing = false;
function stop(why) {
  if (finishing) return;
  finishing = true;
  console.log(`FAIL the browser test ${why} after ${elapsed()}`);
  const pid = browser?.process()?.pid;
  if (pid) {
    try { process.kill(-pid, 'SIGKILL'); } catch { try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ } }
  }
  if (profile) rmSync(profile, { recursive: true, force: true, maxRetries: 3 });
  process.exit(1);
}
const watchdog = setTimeout(() => stop('took over 240 s'), 240000);
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => stop(`was stopped (${signal})`));
async function finish(status) {
  if (finishing) return;
  finishing = true;
  clearTimeout(watchdog);
  try { await browser?.close(); } catch { /* already gone */ }
  siteServer?.close(); configServer?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
  process.exit(status);
}

// Only this run's pictures in the folder.
rmSync(shots, { recursive: true, force: true });
mkdirSync(shots, { recursive: true });
try {
  await launch();
} catch (e) {
  console.log(`FAIL the browser could not start: ${e.message}`);
  await finish(1);
}
console.log(`browser test: ${await browser.version()} at ${W}x${H} CSS px, ratio ${RATIO}, touch; site ${site}`);
await run('a', 'the page loads and shows the intro', [], intro);
await run('h', 'Escape on the intro leaves the page running', ['a'], escapeOnIntro);
await run('b', 'a tap on Play starts the tutorial', ['a'], tutorial);
await run('c', 'a swipe throws the apple', ['b'], throwApple);
await run('d', 'the finished tutorial is kept across a reload', ['c'], completeAndReload);
await run('e', 'the remote configuration reaches the game', [], remoteConfig);
await run('g', 'a hidden tab pauses the game', ['a'], pausesWhenHidden);
await run('i', 'a language in the address reaches the game', [], language);
await run('f', 'no errors in the console', [], noErrors);
const failed = results.filter((r) => !r.ok).length;
console.log(`screenshots in ${shots}; first frame ${firstFrame ?? '-'} ms`);
console.log(`browser: ${results.length - failed} passed, ${failed} failed`);
await finish(failed ? 1 : 0);
