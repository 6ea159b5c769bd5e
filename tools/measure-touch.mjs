#!/usr/bin/env node
// How long a touch takes to show, measured on this machine in Debian's
// headless Chromium with a phone's touch emulation (390 x 844, portrait;
// build the site and install the test modules first, as ./test.sh does): a
// game is started by touch, then Left and Right are tapped in turn 41 times
// through the DevTools protocol's touch events, and for each tap the time
// from the touch event to the first changed picture on the canvas, and to
// the browser's next frame after it, is taken; the medians and ranges are
// printed.
// usage: node tools/measure-touch.mjs
import { openPage, startBrowser } from '../tests/web/support.mjs';

const TAPS = 41;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const centre = (page, control) => page.evaluate((control) => {
  const button = [...document.querySelectorAll(`[data-control="${control}"]`)].find((b) => b.getClientRects().length);
  const box = button.getBoundingClientRect();
  return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
}, control);

const session = await startBrowser();
try {
  const viewport = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
  const { page } = await openPage(session, { viewport, fresh: true });
  const enter = await centre(page, 'enter');
  await page.touchscreen.tap(enter.x, enter.y);
  await page.waitForFunction(() => Module.quarryfall.activity === 'game');
  await page.evaluate(() => {
    const q = Module.quarryfall;
    const times = (window.__touchTimes = []);
    let touched = null;
    window.addEventListener('pointerdown', (event) => { touched = event.timeStamp; }, true);
    const draw = q.drawPicture;
    q.drawPicture = (rgba, indexes, firstRow, rows) => {
      draw(rgba, indexes, firstRow, rows);
      if (touched === null || rows <= 0) return;
      const [start, drawn] = [touched, performance.now()];
      touched = null;
      requestAnimationFrame(() => times.push([drawn - start, performance.now() - start]));
    };
  });
  const [left, right] = [await centre(page, 'left'), await centre(page, 'right')];
  for (let i = 0; i < TAPS; ++i) {
    const at = i % 2 ? right : left;
    await page.touchscreen.tap(at.x, at.y);
    await sleep(150);
  }
  const times = await page.evaluate(() => window.__touchTimes);
  const drawn = times.map(([d]) => d), framed = times.map(([, f]) => f);
  const range = (values) => `${Math.min(...values).toFixed(1)}–${Math.max(...values).toFixed(1)} ms`;
  console.log(`taps measured: ${times.length} of ${TAPS}`);
  console.log(`touch to the changed picture on the canvas: median ${median(drawn).toFixed(1)} ms (${range(drawn)})`);
  console.log(`touch to the next frame after it: median ${median(framed).toFixed(1)} ms (${range(framed)})`);
  await page.close();
} finally {
  await session.close();
}
