// What the browser tests share: the site served on 127.0.0.1 by the board's
// server (alone, or with a board), Debian's Chromium driven by
// puppeteer-core, the headless twin, key scripts, indexed PNGs, and a driver
// that runs a key script in the page on a clock the test moves, as the
// headless machine moves its virtual clock.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const SITE = resolve(process.env.QF_WEB_SITE || join(ROOT, 'build/web/site'));
const HEADLESS = resolve(process.env.QF_HEADLESS || join(ROOT, 'build/test/quarryfall-headless'));
const BOARD = resolve(process.env.QF_BOARD || join(ROOT, 'build/test/quarryfall-board'));
const MODULES = resolve(process.env.QF_WEB_MODULES || join(ROOT, 'build/web/e2e'));
const CHROMIUM = process.env.QF_CHROMIUM || '/usr/bin/chromium';

const puppeteer = createRequire(join(MODULES, 'package.json'))('puppeteer-core');

const PIT_HZ = 1193182;
const CYCLES_PER_TICK = 65536;

// ---- scratch directories ----------------------------------------------------

export function scratch() {
  const path = mkdtempSync(join(tmpdir(), 'quarryfall-web-'));
  return { path, remove: () => rmSync(path, { recursive: true, force: true }) };
}

// ---- key scripts ------------------------------------------------------------

const BROWSER_KEYS = {
  enter: 'Enter', esc: 'Escape', tab: 'Tab', backspace: 'Backspace', space: ' ', up: 'ArrowUp',
  down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight', home: 'Home', end: 'End', pgup: 'PageUp',
  pgdn: 'PageDown', ins: 'Insert', del: 'Delete',
};

// The commands of a key script (time, wait, key, type, shot) at their times
// in timer cycles since midnight, as the headless machine schedules them.
export function scheduleScript(text) {
  let start = 0;
  const commands = [];
  let at = 0;
  for (const raw of text.split('\n')) {
    const line = raw.replace(/#.*$/, '').trim();
    if (!line) continue;
    const [verb, ...rest] = line.split(/\s+/);
    const argument = rest.join(' ');
    if (verb === 'time') {
      const [h, m, s] = argument.split(':').map(Number);
      start = (h * 3600 + m * 60 + s) * PIT_HZ;
      at = start;
    } else if (verb === 'wait') at += Number(argument) * CYCLES_PER_TICK;
    else if (verb === 'key') {
      const key = argument.length === 1 ? argument : BROWSER_KEYS[argument] || (/^f\d+$/.test(argument) ? 'F' + argument.slice(1) : null);
      if (!key) throw new Error('no browser key for ' + argument);
      commands.push({ at, kind: 'key', key });
    } else if (verb === 'type') for (const c of argument) commands.push({ at, kind: 'key', key: c });
    else if (verb === 'shot') commands.push({ at, kind: 'shot', file: argument });
    // The page only: its tab goes out of sight and comes back.
    else if (verb === 'hide' || verb === 'show') commands.push({ at, kind: 'visibility', state: verb === 'hide' ? 'hidden' : 'visible' });
    // The page only: a touch control held (press), let go of (lift) or both
    // (tap), by its name; a swipe on the picture, its travel in the
    // picture's pixels (0 0: a tap).
    else if (verb === 'press' || verb === 'lift' || verb === 'tap') commands.push({ at, kind: 'touch', verb, control: argument });
    else if (verb === 'swipe') commands.push({ at, kind: 'swipe', travel: rest.map(Number) });
    // The page only: a step of the test's own, the function it put in the
    // page as window.__qfSteps[NAME], awaited at its time.
    else if (verb === 'call') commands.push({ at, kind: 'call', name: argument });
    // The twin only: a fault it makes up (the page meets real ones).
    else if (verb === 'fail') continue;
    else throw new Error('the browser driver does not know ' + verb);
  }
  return { start, commands };
}

// ---- the headless twin ------------------------------------------------------

// Runs the script headless in a directory holding the site's archive and the
// given files; the shots are read back, and the files named in `keep`.
export function runTwin(script, files = {}, keep = []) {
  const dir = scratch();
  try {
    copyFileSync(join(SITE, 'quarfal.dat'), join(dir.path, 'quarfal.dat'));
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir.path, name), bytes);
    writeFileSync(join(dir.path, 'script'), script);
    execFileSync(HEADLESS, ['run', 'script'], { cwd: dir.path, stdio: 'pipe' });
    const shots = {};
    for (const { kind, file } of scheduleScript(script).commands)
      if (kind === 'shot') shots[file] = readIndexedPng(readFileSync(join(dir.path, file)));
    for (const name of keep) shots[name] = readFileSync(join(dir.path, name));
    return shots;
  } finally {
    dir.remove();
  }
}

export function replayVerdict(bytes) {
  const dir = scratch();
  try {
    writeFileSync(join(dir.path, 'desk.qfr'), bytes);
    return JSON.parse(execFileSync(HEADLESS, ['replay', join(dir.path, 'desk.qfr')]).toString());
  } finally {
    dir.remove();
  }
}

// An 8-bit indexed PNG as the headless machine writes it: the indexes and
// the palette.
export function readIndexedPng(bytes) {
  let width = 0, height = 0, palette = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error('not an 8-bit indexed PNG');
    } else if (type === 'PLTE') palette = body;
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const indexes = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; ++x) {
      const value = raw[y * (width + 1) + 1 + x];
      const left = x ? indexes[y * width + x - 1] : 0;
      const up = y ? indexes[(y - 1) * width + x] : 0;
      const corner = x && y ? indexes[(y - 1) * width + x - 1] : 0;
      const paeth = () => {
        const p = left + up - corner, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        return pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      };
      const predictor = [0, left, up, (left + up) >> 1, filter === 4 ? paeth() : 0][filter];
      indexes[y * width + x] = (value + predictor) & 255;
    }
  }
  return { width, height, indexes, palette };
}

// The first pixel at which a page's shot differs from the twin's, in palette
// indexes or in the colour the canvas shows; null when none does.
export function firstDifference(twin, shot) {
  for (let i = 0; i < 64000; ++i) {
    const index = twin.indexes[i];
    if (shot.indexes[i] !== index)
      return `(${i % 320}, ${Math.floor(i / 320)}): index ${shot.indexes[i]}, the twin ${index}`;
    if (!shot.rgba) continue;
    for (let c = 0; c < 3; ++c)
      if (shot.rgba[4 * i + c] !== twin.palette[3 * index + c])
        return `(${i % 320}, ${Math.floor(i / 320)}): the canvas shows another colour than the twin's entry ${index}`;
  }
  return null;
}

// ---- the server ---------------------------------------------------------------

// quarryfall-board serving `directory` at `port` (0: any free one) on the
// loopback, with its `options`, and at most `descriptors` open files when
// given: the site alone as ./play.sh --web serves it, or with `board` the
// board beside it, its runs in SQLite in a scratch directory of its own
// (gone with the server). Resolves once it listens, with its address and
// process id; or, when it ends first, with its exit status and what it said
// on its error output.
export function startServer(directory = SITE, port = 0, { options = [], descriptors = 0, board = false } = {}) {
  const store = board ? scratch() : null;
  const command = [BOARD, '--port', String(port), '--site', directory,
                   ...(board ? ['--database', join(store.path, 'board.sqlite')] : ['--no-board']), ...options];
  const server = descriptors
    ? spawn('sh', ['-c', `ulimit -n ${descriptors} && exec "$@"`, 'sh', ...command], { stdio: ['ignore', 'pipe', 'pipe'] })
    : spawn(command[0], command.slice(1), { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '', errors = '';
  server.stderr.on('data', (chunk) => { errors += chunk; });
  const ended = new Promise((done) => server.on('exit', (status) => {
    if (store) store.remove();
    done(status);
  }));
  return new Promise((resolve, reject) => {
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const address = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(said);
      if (address) resolve({
        url: address[0], port: Number(address[1]), pid: server.pid, ended, errors: () => errors,
        async close() {
          if (server.exitCode === null && server.signalCode === null) server.kill();
          await ended;
        },
      });
    });
    ended.then((status) => resolve({ status, errors: () => errors }), reject);
  });
}

// ---- the browser --------------------------------------------------------------

// Runs Chromium with its profile on a disk of its own of `megabytes`: a
// tmpfs mounted in a mount namespace of Chromium's own (unshare, which needs
// no privileges on Debian), gone with it. Returns the program that starts
// it so.
function chromiumOnSmallDisk(home, profile, megabytes) {
  const launcher = join(home, 'chromium-on-a-small-disk');
  writeFileSync(launcher, '#!/bin/sh\n' +
    `exec unshare --user --map-root-user --mount sh -c 'mount -t tmpfs -o size=${megabytes}m small-disk "$0" && ` +
    `chromium=$1 && shift && exec "$chromium" "$@"' '${profile}' '${CHROMIUM}' "$@"\n`, { mode: 0o755 });
  return launcher;
}

// Whether this machine lets a program mount a tmpfs in a namespace of its
// own, as chromiumOnSmallDisk does.
export function smallDisksPossible() {
  const place = scratch();
  try {
    execFileSync('unshare', ['--user', '--map-root-user', '--mount', 'sh', '-c', 'mount -t tmpfs -o size=1m small-disk "$0"',
                             place.path], { stdio: 'pipe' });
    return true;
  } catch (error) {
    return false;
  } finally {
    place.remove();
  }
}

// The site's server and Chromium; `diskMegabytes` puts the browser's profile
// on a disk of that size (smallDisksPossible says whether it can be made),
// `board` serves a board beside the site.
export async function startBrowser({ diskMegabytes = 0, board = false } = {}) {
  const server = await startServer(SITE, 0, { board });
  if (!server.url) throw new Error('the site\'s server did not start: ' + server.errors());
  const url = server.url;
  const home = scratch();
  const profile = join(home.path, 'profile');
  mkdirSync(profile);
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: diskMegabytes ? chromiumOnSmallDisk(home.path, profile, diskMegabytes) : CHROMIUM,
      headless: true,
      userDataDir: profile,
      args: ['--no-sandbox', '--no-first-run', '--disable-background-timer-throttling', '--mute-audio'],
      env: { ...process.env, TZ: 'UTC' },
    });
  } catch (error) {
    // Nothing is left running for a browser that did not start.
    await server.close();
    home.remove();
    throw error;
  }
  return {
    url,
    browser,
    server,
    async close() {
      await browser.close();
      await server.close();
      home.remove();
    },
  };
}

// Opens the page; `start` (timer cycles since midnight) sets its clock
// standing there, to be moved by runScriptInPage. `fresh` empties the
// browser's storage for the site first, so that the page starts without
// the files earlier pages kept; `address` follows the page's own (a link's
// "#play=..."); `viewport` is puppeteer's (a phone's: isMobile, hasTouch).
// The page's errors are collected.
export async function openPage(session, { start = null, beforeLoad = null, fresh = false, address = '', viewport = null } = {}) {
  const page = await session.browser.newPage();
  if (viewport) await page.setViewport(viewport);
  if (fresh) {
    const client = await page.createCDPSession();
    await client.send('Storage.clearDataForOrigin', { origin: new URL(session.url).origin, storageTypes: 'all' });
    await client.detach();
  }
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (start !== null)
    await page.evaluateOnNewDocument((epoch) => {
      window.__qfClock = { ms: 0 };
      performance.now = () => window.__qfClock.ms;
      Date.now = () => epoch + window.__qfClock.ms;
      // The tab's visibility, as a script's hide and show set it.
      window.__qfVisibility = 'visible';
      Object.defineProperty(Document.prototype, 'visibilityState', { get: () => window.__qfVisibility });
      Object.defineProperty(Document.prototype, 'hidden', { get: () => window.__qfVisibility === 'hidden' });
    }, Date.UTC(2024, 0, 1) + (start / PIT_HZ) * 1000);
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(session.url + address);
  await page.waitForFunction(() => window.Module && Module.quarryfall && Module.quarryfall.sleeper, { timeout: 20000 });
  return { page, errors };
}

// Runs a key script in the page as the headless machine runs it: the clock
// moves only while the program waits, straight to the time it waits for (at
// most the next tick) or to the next command, and the commands on the way
// take effect at their times. Returns the shots: palette indexes shown and
// canvas pixels.
export async function runScriptInPage(page, script) {
  const { start, commands } = scheduleScript(script);
  const shots = await page.evaluate(async (commands, start) => {
    const q = Module.quarryfall;
    const CYCLES_PER_MS = 1193.182;
    const CYCLES_PER_TICK = 65536;
    const canvas = document.getElementById('screen');
    const picture = () => q.sourceCanvas.getContext('2d').getImageData(0, 0, 320, 200).data.buffer;
    const setClock = (cycles) => { window.__qfClock.ms = (cycles - start) / CYCLES_PER_MS; };
    // The program's next wait; a program that stops answering (waiting for
    // the browser for ever, or never again for its keys) fails the script
    // after some 30 s instead of holding the test.
    const asleep = async () => {
      for (let i = 0; !q.sleeper; ++i) {
        if (q.exitStatus !== null) return null;
        if (i === 3100) throw new Error('the program stopped answering');
        await (i < 100 ? Promise.resolve() : new Promise((done) => setTimeout(done, 10)));
      }
      return q.sleeper;
    };
    const base64 = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      return btoa(text);
    };
    // Touches as the finger gives them: at the middle of the control, to
    // whatever the page shows there.
    const touchAt = (type, x, y, target = document.elementFromPoint(x, y)) => {
      target.dispatchEvent(new PointerEvent(type, { pointerId: 7, pointerType: 'touch', isPrimary: true, clientX: x,
                                                    clientY: y, bubbles: true, cancelable: true }));
      return target;
    };
    const touchControl = (verb, control) => {
      const selector = control.length === 1 ? `[data-letter="${control}"]` : `[data-control="${control}"]`;
      const button = [...document.querySelectorAll(selector)].find((b) => b.getClientRects().length);
      const box = button.getBoundingClientRect();
      const [x, y] = [box.left + box.width / 2, box.top + box.height / 2];
      if (verb !== 'lift') touchAt('pointerdown', x, y);
      if (verb !== 'press') touchAt('pointerup', x, y, button);
    };
    const swipe = ([dx, dy]) => {
      const box = canvas.getBoundingClientRect();
      const scale = box.width / 320;
      const [x, y] = [box.left + box.width / 2, box.top + box.height / 2];
      const target = touchAt('pointerdown', x, y);
      for (let step = 1; step <= 8; ++step) touchAt('pointermove', x + dx * scale * step / 8, y + dy * scale * step / 8, target);
      touchAt('pointerup', x + dx * scale, y + dy * scale, target);
    };
    const shots = {};
    let now = start;
    for (let i = 0; i < commands.length;) {
      const sleeper = await asleep();
      if (!sleeper) break;
      // A program that promised no change until a later tick still sees every
      // tick, as on the headless machine, which runs its clock tick by tick
      // whatever the program promised: which of its polls first sees a key
      // decides what it records.
      const nextTick = (Math.floor(now / CYCLES_PER_TICK) + 1) * CYCLES_PER_TICK;
      const target = sleeper.until === Infinity ? commands[i].at
                                                : Math.min(Math.round(sleeper.until * CYCLES_PER_MS), nextTick);
      while (i < commands.length && commands[i].at <= target) {
        const command = commands[i++];
        now = Math.max(now, command.at);
        setClock(now);
        if (command.kind === 'key')
          canvas.dispatchEvent(new KeyboardEvent('keydown', { key: command.key, bubbles: true, cancelable: true }));
        else if (command.kind === 'touch') touchControl(command.verb, command.control);
        else if (command.kind === 'swipe') swipe(command.travel);
        else if (command.kind === 'call') await window.__qfSteps[command.name]();
        else if (command.kind === 'visibility') {
          window.__qfVisibility = command.state;
          document.dispatchEvent(new Event('visibilitychange'));
        } else
          shots[command.file] = {
            indexes: base64(q.shownIndexes),
            rgba: base64(new Uint8Array(picture())),
          };
      }
      now = Math.max(now, target);
      setClock(now);
      sleeper.wake();
    }
    return shots;
  }, commands, start);
  for (const shot of Object.values(shots)) {
    shot.indexes = Buffer.from(shot.indexes, 'base64');
    shot.rgba = Buffer.from(shot.rgba, 'base64');
  }
  return shots;
}

// The page and its twin run the script (the twin its own, when the two
// must differ in what cannot show); every shot must be the same.
export async function compareWithTwin(page, script, files = {}, twinScript = script) {
  const twin = runTwin(twinScript, files);
  const shots = await runScriptInPage(page, script);
  for (const name of Object.keys(twin)) {
    assert.ok(shots[name], `the page took no shot ${name}`);
    assert.equal(firstDifference(twin[name], shots[name]), null, `${name} differs from the twin at`);
  }
  return shots;
}

// Waits until the page shows the palette indexes of a twin's shot.
export async function waitForPicture(page, shot, label = "", timeout = 5000) {
  try {
    await page.waitForFunction((expected) => {
      const shown = Module.quarryfall.shownIndexes;
      const indexes = Uint8Array.from(atob(expected), (c) => c.charCodeAt(0));
      return shown !== null && shown.every((index, i) => index === indexes[i]);
    }, { timeout, polling: 50 }, Buffer.from(shot.indexes).toString('base64'));
  } catch (error) {
    const shown = Buffer.from(await page.evaluate(() => Array.from(Module.quarryfall.shownIndexes || [])));
    throw new Error(`the page never showed the twin's picture${label ? " " + label : ""}: ${firstDifference(shot, { indexes: shown, rgba: null })}`);
  }
}

// Reads one of the player's files as the page keeps it.
export async function readSavedFile(page, name) {
  const bytes = await page.evaluate((name) => {
    const file = Module.quarryfall.readFile(name);
    return file && Array.from(file);
  }, name);
  return bytes && Buffer.from(bytes);
}
