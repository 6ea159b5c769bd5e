#!/usr/bin/env node
// The browser build's figures, measured on this machine in Debian's headless
// Chromium (build the site and install the test modules first, as ./test.sh
// does):
//   - the site's transfer size, each file compressed with gzip -9;
//   - page load to the first menu frame on the canvas, the median of 7 loads;
//   - CPU used while the page idles in the main menu for 10 s: the page's
//     main thread (DevTools' TaskDuration) and all Chromium processes
//     together (from /proc), as a share of one core; the median of 3 pages.
// usage: node tools/measure-web.mjs
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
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

  const [pages, browsers] = [[], []];
  for (let i = 0; i < 3; ++i) {
    const { page } = await openPage(session);
    await sleep(2000);
    const client = await page.createCDPSession();
    await client.send('Performance.enable');
    const task = async () => (await client.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const pid = session.browser.process().pid;
    const [task0, ticks0, t0] = [await task(), cpuTicks(pid), Date.now()];
    await sleep(10000);
    const [task1, ticks1, t1] = [await task(), cpuTicks(pid), Date.now()];
    const seconds = (t1 - t0) / 1000;
    pages.push((task1 - task0) / seconds * 100);
    browsers.push((ticks1 - ticks0) / 100 / seconds * 100);
    await page.close();
  }
  const figures = (values) => `median ${median(values).toFixed(2)} % (${values.map((v) => v.toFixed(2)).join(', ')})`;
  console.log(`idle in the menu, page main thread: ${figures(pages)} of a core`);
  console.log(`idle in the menu, all Chromium processes: ${figures(browsers)}`);
} finally {
  await session.close();
}
