// The page installed and offline, in Debian's Chromium: the service worker
// keeps the site, so a second start with the server gone shows the menu and
// plays a saved recording; a new build is taken whole or not at all, never a
// page of one build with a program or an archive of another, and the
// player's files stay across it; a first visit to a server half-way through
// an update starts no script with another build's program, nor does a
// worker whose cache lost files, which it fetches again checked; Chromium
// reads the manifest without errors and finds the page installable.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, readFileSync, readdirSync, utimesSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

import {
  SITE, compareWithTwin, openPage, readSavedFile, runTwin, scheduleScript, scratch, startBrowser, startServer,
} from './support.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const START = 'time 12:00:00\nwait 2\n';

// A game recorded by the desktop build, as the save dialog keeps it.
const recording = () => runTwin(START + 'key enter\nwait 5\n' +
  'key left\nwait 2\nkey up\nwait 2\nkey down\nwait 4\n'.repeat(8) + 'wait 60\n', {}, ['record.dat'])['record.dat'];

// Each test serves a copy of the site of its own, which it may turn into
// another build, at an address of its own (the browser keeps workers,
// caches and files apart by address; an address used before is emptied).
let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.close(); });

async function serveCopy() {
  const copy = scratch();
  cpSync(SITE, copy.path, { recursive: true });
  // Dated an hour back, as a build out before: the server dates files to
  // the second, and a build changed within the second would look unchanged.
  const before = Date.now() / 1000 - 3600;
  for (const name of readdirSync(copy.path)) utimesSync(join(copy.path, name), before, before);
  const site = { path: copy.path, server: await startServer(copy.path) };
  assert.ok(site.server.url, site.server.errors());
  Object.assign(site, {
    url: site.server.url,
    // What openPage takes: the browser and the address.
    session: { browser: session.browser, url: site.server.url },
    stop: () => site.server.close(),
    async remove() {
      await site.server.close();
      copy.remove();
    },
  });
  return site;
}

// The files of a served build, by name.
const buildFiles = (site) => Object.fromEntries(readdirSync(site.path).map((name) => [name, readFileSync(join(site.path, name))]));

// Waits until the page's service worker has kept the build and serves it,
// and the page's own look for a new build is over (a look of ours waits for
// it).
const workerState = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  const worker = (name) => registration && registration[name] && registration[name].state;
  return { active: worker('active'), waiting: worker('waiting'), installing: worker('installing'),
           controlled: !!navigator.serviceWorker.controller, caches: await caches.keys() };
});

async function workerServes(page) {
  const state = () => workerState(page);
  for (let tries = 0; tries < 200; ++tries) {
    const now = await state();
    if (now.active === 'activated' && now.caches.length === 1) {
      await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
      return;
    }
    await new Promise((done) => setTimeout(done, 100));
  }
  assert.fail('the worker never served the build: ' + JSON.stringify(await state()));
}

// Every response of a page, with its bytes, from the moment it is opened.
function watchResponses(page) {
  const seen = [];
  page.on('response', (response) => {
    seen.push((async () => ({
      name: new URL(response.url()).pathname.replace(/^\//, '') || 'index.html',
      fromWorker: response.fromServiceWorker(),
      status: response.status(),
      bytes: await response.buffer().catch(() => null),
    }))());
  });
  return () => Promise.all(seen);
}

// Every file the page took is the build's own (from the page on: the
// worker's answer to a reload that a new build took over is a page that only
// reloads).
async function assertWholeBuild(responses, files, label) {
  const all = await responses();
  const taken = all.slice(all.map((r) => r.name).lastIndexOf('index.html'));
  for (const name of ['index.html', 'quarryfall.js', 'quarryfall.wasm', 'quarfal.dat'])
    assert.ok(taken.some((r) => r.name === name), `${label}: the page never took ${name}`);
  for (const { name, status, bytes } of taken) {
    // A file the browser asks again for (an icon, for the manifest) may
    // come as 304: its copy is the one the server serves.
    if (!files[name] || status === 304) continue;
    assert.equal(status, 200, `${label}: ${name}`);
    assert.ok(bytes && bytes.equals(files[name]), `${label}: ${name} is not this build's`);
  }
  return taken;
}

test('a second start needs no network: the menu shows, and a saved recording plays', async () => {
  const desk = recording();
  const site = await serveCopy();
  try {
    const first = await openPage(site.session, { fresh: true });
    await workerServes(first.page);
    await first.page.evaluate((bytes) => Module.quarryfall.addRecording('desk.qfr', new Uint8Array(bytes)), Array.from(desk));
    await first.page.evaluate(() => Module.quarryfall.synced());
    await first.page.close();

    await site.stop();
    await assert.rejects(fetch(site.url), 'the server still answers');
    const script = START + 'shot menu.png\nkey p\nkey p\nkey enter\nwait 3\nkey enter\n' +
      Array.from({ length: 12 }, (_, i) => `wait 10\nshot playback-${i}.png\n`).join('');
    const { page, errors } = await openPage(site.session, { start: scheduleScript(script).start });
    const shots = await compareWithTwin(page, script, { 'desk.qfr': desk });
    assert.notDeepEqual(shots['playback-11.png'].indexes, shots['menu.png'].indexes, 'the playback did not start');
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await site.remove();
  }
});

// Build B: the same game with each of its files changed as a new build
// changes them, the worker sealed again for them.
function makeNewBuild(site) {
  const at = (name) => join(site.path, name);
  writeFileSync(at('index.html'), readFileSync(at('index.html'), 'utf8').replace('<title>', '<meta name="build" content="B">\n<title>'));
  writeFileSync(at('quarryfall.js'), readFileSync(at('quarryfall.js'), 'utf8') + '\nModule.quarryfall.build = "B";\n');
  // A custom section at the end of the module: the same program, other bytes.
  const section = Buffer.concat([Buffer.from([0, 7, 1]), Buffer.from('B'), Buffer.from('build')]);
  writeFileSync(at('quarryfall.wasm'), Buffer.concat([readFileSync(at('quarryfall.wasm')), section]));
  writeFileSync(at('quarfal.dat'), Buffer.concat([readFileSync(at('quarfal.dat')), Buffer.from('B')]));
  execFileSync('python3', [join(ROOT, 'tools/seal-web-site.py'), site.path, join(ROOT, 'src/platform/web/page/sw.js')]);
}

test('a new build replaces the old one whole on a reload, and the player\'s files stay', async () => {
  const desk = recording();
  const site = await serveCopy();
  const oldBuild = buildFiles(site);
  const { page, errors } = await openPage(site.session, { fresh: true });
  try {
    await workerServes(page);
    const oldCaches = await page.evaluate(() => caches.keys());
    await page.evaluate((bytes) => Module.quarryfall.addRecording('desk.qfr', new Uint8Array(bytes)), Array.from(desk));
    await page.evaluate(() => Module.quarryfall.synced());
    makeNewBuild(site);
    const newBuild = buildFiles(site);
    // The next start is still the old build, whole, while the new one is
    // fetched beside it; the page says it is ready.
    let responses = watchResponses(page);
    await page.reload();
    await page.waitForFunction(() => Module.quarryfall.firstFrameMs !== null);
    for (let tries = 0; (await workerState(page)).waiting !== 'installed'; ++tries) {
      if (tries === 200) assert.fail('the new build never came: ' + JSON.stringify(await workerState(page)));
      await new Promise((done) => setTimeout(done, 100));
    }
    await assertWholeBuild(responses, oldBuild, 'the start after the new build came out');
    assert.equal(await page.evaluate(() => Module.quarryfall.build), undefined);
    await page.waitForFunction(() => /new version of Quarryfall is ready/.test(document.getElementById('note').textContent));
    assert.equal((await page.evaluate(() => caches.keys())).length, 2);

    // A reload takes the new build, all of it; the old cache goes.
    page.removeAllListeners('response');
    responses = watchResponses(page);
    await page.reload();
    await page.waitForFunction(() => window.Module && Module.quarryfall && Module.quarryfall.firstFrameMs !== null);
    const taken = await assertWholeBuild(responses, newBuild, 'the start with the new build');
    assert.ok(taken.filter((r) => newBuild[r.name]).every((r) => r.fromWorker), 'a file came past the worker');
    assert.equal(await page.evaluate(() => Module.quarryfall.build), 'B');
    assert.equal(await page.$eval('meta[name=build]', (meta) => meta.content), 'B');
    assert.deepEqual(Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/game/quarfal.dat')))), newBuild['quarfal.dat']);
    const kept = await page.evaluate(() => caches.keys());
    assert.equal(kept.length, 1);
    assert.notDeepEqual(kept, oldCaches);
    // The player's files are as they were.
    assert.deepEqual(await readSavedFile(page, 'desk.qfr'), desk);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await site.remove();
  }
});

test('a server half-way through an update leaves the page on the build it has, whole', async () => {
  const site = await serveCopy();
  const oldBuild = buildFiles(site);
  const { page, errors } = await openPage(site.session, { fresh: true });
  try {
    await workerServes(page);
    // Every worker that starts from now on, and the state it ends in.
    await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      window.__qfWorkers = [];
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing, seen = { state: worker.state };
        window.__qfWorkers.push(seen);
        worker.addEventListener('statechange', () => { seen.state = worker.state; });
      });
    });
    // The new worker and page are out, the old program and archive still there.
    makeNewBuild(site);
    for (const name of ['quarryfall.js', 'quarryfall.wasm', 'quarfal.dat']) writeFileSync(join(site.path, name), oldBuild[name]);
    // The new worker tries, and gives up on the first file that is not its build's.
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    const ended = () => window.__qfWorkers.length > 0 &&
      window.__qfWorkers.every((worker) => worker.state === 'redundant' || worker.state === 'activated');
    await page.waitForFunction(ended, { timeout: 20000, polling: 100 });
    const states = await page.evaluate(() => window.__qfWorkers.map((worker) => worker.state));
    assert.deepEqual([...new Set(states)], ['redundant']);
    for (let start = 1; start <= 2; ++start) {
      const responses = watchResponses(page);
      await page.reload();
      await page.waitForFunction(() => Module.quarryfall.firstFrameMs !== null);
      await assertWholeBuild(responses, oldBuild, `start ${start}`);
      page.removeAllListeners('response');
    }
    assert.equal((await page.evaluate(() => caches.keys())).length, 1);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await site.remove();
  }
});

test('Chromium reads the manifest without errors and finds the page installable', async () => {
  const site = await serveCopy();
  const { page, errors } = await openPage(site.session, { fresh: true });
  try {
    await workerServes(page);
    const client = await page.createCDPSession();
    const manifest = await client.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    assert.equal(manifest.url, site.url + 'manifest.webmanifest');
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.display, 'standalone');
    assert.deepEqual(parsed.icons.map((icon) => [icon.sizes, icon.purpose || 'any']),
                     [['192x192', 'any'], ['512x512', 'any'], ['512x512', 'maskable']]);
    for (const icon of parsed.icons) {
      const answer = await fetch(site.url + icon.src);
      assert.equal(answer.headers.get('content-type'), 'image/png', icon.src);
      const png = Buffer.from(await answer.arrayBuffer());
      const size = Number(icon.sizes.split('x')[0]);
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], icon.src);
    }
    assert.deepEqual((await client.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    assert.deepEqual(errors, []);
    await client.detach();
  } finally {
    await page.close();
    await site.remove();
  }
});

// ---- one build per page, whatever the server or the cache holds ----------------

// Puts a build's files into a served site, each dated later than any before
// (the server dates files to the second, and the browser asks again by
// date).
let served = Date.now() / 1000;
function serveBuild(site, files) {
  served += 10;
  for (const [name, bytes] of Object.entries(files)) {
    writeFileSync(join(site.path, name), bytes);
    utimesSync(join(site.path, name), served, served);
  }
}

// The build whose index.html a page took, by the bytes.
const buildOf = (bytes, builds) => Object.keys(builds).find((name) => bytes && bytes.equals(builds[name]['index.html']));

// Every start in the responses (from one index.html to the next) took only
// the files of its page's build: where the builds differ, a file answered
// with other bytes than the build's is a mixture.
async function assertNoMixture(responses, builds) {
  const differ = (name) => new Set(Object.values(builds).map((files) => files[name] && files[name].toString('base64'))).size > 1;
  let build = null;
  for (const { name, status, bytes } of await responses()) {
    if (name === 'index.html') build = buildOf(bytes, builds) || null;
    else if (build && builds[build][name] && status === 200 && differ(name))
      assert.ok(bytes && bytes.equals(builds[build][name]), `a page of build ${build} took another build's ${name}`);
  }
}

// A first visit while the server is half-way through an update: the page
// and the script of one build, the program of the other.
const HALF_UPDATED = [
  ['the new page and script, the old program', (old, fresh) => ({ ...fresh, 'quarryfall.wasm': old['quarryfall.wasm'] })],
  ['the old page and script, the new program', (old, fresh) => ({ ...old, 'quarryfall.wasm': fresh['quarryfall.wasm'] })],
];

for (const [label, halfUpdated] of HALF_UPDATED) {
  test(`a first visit to a half-updated server (${label}) starts no program: one reload, then a note`, async () => {
    const site = await serveCopy();
    const oldBuild = buildFiles(site);
    makeNewBuild(site);
    const newBuild = buildFiles(site);
    serveBuild(site, halfUpdated(oldBuild, newBuild));
    const page = await session.browser.newPage();
    try {
      const client = await page.createCDPSession();
      await client.send('Storage.clearDataForOrigin', { origin: new URL(site.url).origin, storageTypes: 'all' });
      await client.detach();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      let pageLoads = 0;
      page.on('response', (response) => { if (response.request().isNavigationRequest()) ++pageLoads; });
      await page.goto(site.url);
      await page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 20000 });
      assert.match(await page.$eval('#ended', (box) => box.textContent), /site is being updated/);
      assert.equal(pageLoads, 2);
      assert.equal(await page.evaluate(() => Boolean(Module.calledRun) || Module.quarryfall.firstFrameMs !== null), false);

      // Once the server is through, the player's reload starts the new build:
      // its page, its script, and so its program (the stamps agree), and its
      // archive.
      serveBuild(site, newBuild);
      await page.click('#again');
      await page.waitForFunction(() => window.Module && Module.quarryfall && Module.quarryfall.firstFrameMs !== null);
      assert.equal(await page.$eval('meta[name=build]', (meta) => meta.content), 'B');
      assert.equal(await page.evaluate(() => Module.quarryfall.build), 'B');
      assert.deepEqual(Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/game/quarfal.dat')))),
                       newBuild['quarfal.dat']);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
      await site.remove();
    }
  });
}

test('the worker\'s cache cleared under it: the build is fetched whole again, checked, and then starts with no network', async () => {
  const site = await serveCopy();
  const build = buildFiles(site);
  const { page, errors } = await openPage(site.session, { fresh: true });
  try {
    await workerServes(page);
    const [cache] = await page.evaluate(() => caches.keys());
    await page.evaluate(async () => { for (const name of await caches.keys()) await caches.delete(name); });
    let responses = watchResponses(page);
    await page.reload();
    await page.waitForFunction(() => Module.quarryfall.firstFrameMs !== null);
    await assertWholeBuild(responses, build, 'the start with the cache cleared');
    // The build's cache is whole again, under its own name alone.
    const whole = Object.keys(build).length - 1;
    await page.waitForFunction(async (cache, whole) => (await caches.keys()).join() === cache &&
                               (await (await caches.open(cache)).keys()).length === whole,
                               { timeout: 20000, polling: 100 }, cache, whole);

    await site.stop();
    page.removeAllListeners('response');
    responses = watchResponses(page);
    await page.reload();
    await page.waitForFunction(() => Module.quarryfall.firstFrameMs !== null);
    await assertWholeBuild(responses, build, 'the start with no network');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await site.remove();
  }
});

test('a file lost from the worker\'s cache is never taken from a server that has another build', async () => {
  const site = await serveCopy();
  const oldBuild = buildFiles(site);
  const { page, errors } = await openPage(site.session, { fresh: true });
  try {
    await workerServes(page);
    await page.evaluate(async () => {
      const [cache] = await caches.keys();
      await (await caches.open(cache)).delete('quarryfall.wasm');
    });
    makeNewBuild(site);
    const newBuild = buildFiles(site);
    const responses = watchResponses(page);
    // The old build cannot start, and the worker finds the new one; a
    // reload with no other tab open takes it over.
    await page.reload();
    await page.waitForFunction(() => !document.getElementById('ended').hidden ||
                               (window.Module && Module.quarryfall && Module.quarryfall.firstFrameMs !== null),
                               { timeout: 20000, polling: 100 });
    for (let tries = 0; !(await page.evaluate(() => window.Module && Module.quarryfall.build === 'B' &&
                                              Module.quarryfall.firstFrameMs !== null)); ++tries) {
      if (tries === 100) assert.fail('the new build never started: ' + JSON.stringify(await workerState(page)));
      if ((await workerState(page)).waiting === 'installed') await page.reload();
      await new Promise((done) => setTimeout(done, 200));
    }
    await assertNoMixture(responses, { A: oldBuild, B: newBuild });
    await assertWholeBuild(responses, newBuild, 'the start of the new build');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await site.remove();
  }
});
