#!/usr/bin/env node
// The browser build's figures, measured on this machine in Debian's headless
// Chromium (build the site and install the test modules first, as ./test.sh
// does):
//   - the site's transfer size, each file compressed with gzip -9;
//   - page load to the first menu frame on the canvas, the median of 7 loads;
//   - CPU used while the page idles in the main menu for 10 s: the page's
//     main thread (DevTools' TaskDuration) and all Chromium processes
//     together (from /proc), as a share of one core; the median of 3 pages,
//     then of 3 pages that do not listen for pads (a stand-in hides the
//     Gamepad API from them), for what Chromium's own reading of the pads
//     costs;
//   - in the same 10 s, the desktop game (QF_DESKTOP, by default
//     build/test/quarryfall) idling in its main menu under an Xvfb of its
//     own, so that both are measured on the same machine at the same time.
// usage: node tools/measure-web.mjs
import { spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';

import { SITE, openPage, startBrowser } from '../tests/web/support.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

let total = 0;
for (const name of readdirSync(SITE).sort()) {
  const bytes = readFileSync(join(SITE, name));
  const packed = gzipSync(bytes, { level: 9 }).length;
  total += packed;
  console.log(`${name.padEnd(16)} ${String(bytes.length).padStart(8)} bytes, gzip ${String(packed).padStart(8)}`);
}
console.log(`site transfer size (gzip): ${(total / 1024).toFixed(1)} KiB`);

// CPU ticks (1/100 s) of a process and all its descendants.
function cpuTicks(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({ pid: Number(entry), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch { /* gone */ }
  }
  let sum = 0;
  const walk = (p) => { for (const child of children.get(p) || []) { sum += child.ticks; walk(child.pid); } };
  walk(pid);
  try {
    const own = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = own.slice(own.lastIndexOf(')') + 2).split(' ');
    sum += Number(fields[11]) + Number(fields[12]);
  } catch { /* gone */ }
  return sum;
}

// CPU time in nanoseconds of all threads of one process (the kernel's
// schedstat: exact where the ticks of /proc/PID/stat are too coarse).
function cpuNs(pid) {
  let sum = 0;
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try { sum += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]); } catch { /* gone */ }
  }
  return sum;
}

// The desktop game in its main menu, under an Xvfb of its own, in a fresh
// directory with a copy of the archive; null when it is not built or no
// Xvfb is there.
async function startDesktopGame() {
  const exe = resolve(process.env.QF_DESKTOP || 'build/test/quarryfall');
  const archive = join(dirname(exe), 'game', 'quarfal.dat');
  if (!existsSync(exe) || !existsSync(archive)) return null;
  const dir = mkdtempSync(join(tmpdir(), 'quarryfall-desktop-'));
  copyFileSync(archive, join(dir, 'quarfal.dat'));
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                     { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((done) => {
    let text = '';
    xvfb.stdio[3].on('data', (data) => { text += data; if (text.includes('\n')) done(':' + text.trim()); });
    xvfb.on('error', () => done(null));
    xvfb.on('exit', () => done(null));
  });
  if (!display) {
    rmSync(dir, { recursive: true, force: true });
    return null;
  }
  const game = spawn(exe, [], { cwd: dir, stdio: 'ignore',
                                env: { ...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy' } });
  await sleep(2000);
  return {
    pid: game.pid,
    stop() {
      game.kill('SIGINT');
      xvfb.kill();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Before the page's own script: no Gamepad API, so the page never listens
// for pads and Chromium never reads them.
const WITHOUT_PADS = () => {
  const add = window.addEventListener;
  window.addEventListener = function (type, ...rest) {
    if (type !== 'gamepadconnected' && type !== 'gamepaddisconnected') add.call(this, type, ...rest);
  };
  delete Navigator.prototype.getGamepads;
};

const desktop = await startDesktopGame();
const session = await startBrowser();
try {
  const loads = [];
  for (let i = 0; i < 7; ++i) {
    const { page } = await openPage(session);
    await page.waitForFunction(() => Module.quarryfall.firstFrameMs !== null);
    loads.push(await page.evaluate(() => Module.quarryfall.firstFrameMs));
    await page.close();
  }
  console.log(`page load to the first menu frame: median ${median(loads).toFixed(0)} ms ` +
              `(${loads.map((ms) => ms.toFixed(0)).join(', ')})`);

  const figures = (values) => `median ${median(values).toFixed(2)} % (${values.map((v) => v.toFixed(2)).join(', ')})`;
  const desktops = [];
  for (const [label, beforeLoad] of [['', null], [', not listening for pads', WITHOUT_PADS]]) {
    const [pages, browsers] = [[], []];
    for (let i = 0; i < 3; ++i) {
      const { page } = await openPage(session, { beforeLoad });
      await sleep(2000);
      const client = await page.createCDPSession();
      await client.send('Performance.enable');
      const task = async () => (await client.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
      const pid = session.browser.process().pid;
      const [task0, ticks0, game0, t0] = [await task(), cpuTicks(pid), desktop ? cpuNs(desktop.pid) : 0, Date.now()];
      await sleep(10000);
      const [task1, ticks1, game1, t1] = [await task(), cpuTicks(pid), desktop ? cpuNs(desktop.pid) : 0, Date.now()];
      const seconds = (t1 - t0) / 1000;
      pages.push((task1 - task0) / seconds * 100);
      browsers.push((ticks1 - ticks0) / 100 / seconds * 100);
      if (desktop) desktops.push((game1 - game0) / 1e9 / seconds * 100);
      await page.close();
    }
    console.log(`idle in the menu${label}, page main thread: ${figures(pages)} of a core`);
    console.log(`idle in the menu${label}, all Chromium processes: ${figures(browsers)}`);
  }
  if (desktop) console.log(`idle in the menu at the same time, the desktop game: ${figures(desktops)} of a core`);
  else console.log('the desktop game: not measured (build quarryfall, or give QF_DESKTOP; Xvfb must be there)');
} finally {
  await session.close();
  if (desktop) desktop.stop();
}
