// The game on a phone, in Debian's Chromium with touch emulation: the page
// laid out around the picture in portrait and landscape, a game played by
// touch alone (the controls and the gestures) ending as the headless twin's
// game with the same keys at the same ticks, a held control repeating as a
// held key, and a high-score name typed through the phone's keyboard.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { compareWithTwin, openPage, readSavedFile, runTwin, scheduleScript, startBrowser, waitForPicture } from './support.mjs';

const START = 'time 12:00:00\nwait 2\n';
const PORTRAIT = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };
const LANDSCAPE = { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.close(); });

// Where the picture is and what of the page overlaps it; the touch
// controls on show and how small the smallest is.
const layout = (page) => page.evaluate(() => {
  const picture = document.getElementById('screen').getBoundingClientRect();
  const overlaps = (box) => box.width > 0 && box.height > 0 && box.left < picture.right && picture.left < box.right &&
    box.top < picture.bottom && picture.top < box.bottom;
  const holders = new Set();
  for (let e = document.getElementById('screen'); e; e = e.parentElement) holders.add(e);
  const covering = [...document.body.querySelectorAll('*')]
    .filter((e) => !holders.has(e) && e.id !== 'screen' && e.getClientRects().length && overlaps(e.getBoundingClientRect()))
    .map((e) => e.id || e.tagName + (e.dataset.control ? ':' + e.dataset.control : ''));
  const controls = [...document.querySelectorAll('#touch-left button, #touch-right button')].filter((b) => b.getClientRects().length);
  const smallest = Math.min(...controls.map((b) => Math.min(b.getBoundingClientRect().width, b.getBoundingClientRect().height)));
  const canvas = document.getElementById('screen');
  const bar = document.getElementById('bar').getBoundingClientRect();
  const meets = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  const contextMenu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
  canvas.dispatchEvent(contextMenu);
  return {
    clipped: controls.filter((b) => {
      const [box, side] = [b.getBoundingClientRect(), b.closest('#touch-left, #touch-right').getBoundingClientRect()];
      return box.left < side.left || box.right > side.right || box.top < side.top || box.bottom > side.bottom;
    }).map((b) => b.dataset.control || b.dataset.letter),
    barOverControls: controls.filter((b) => meets(b.getBoundingClientRect(), bar)).map((b) => b.dataset.control || b.dataset.letter),
    stillPage: getComputedStyle(document.body).touchAction === 'none' && getComputedStyle(document.body).userSelect === 'none' &&
      contextMenu.defaultPrevented,
    picture: { left: picture.left, top: picture.top, width: picture.width, height: picture.height },
    covering,
    controls: controls.map((b) => b.dataset.control || b.dataset.letter),
    smallest,
    wholeFactors: canvas.width % 320 === 0 && canvas.height % 200 === 0,
    scrolls: document.scrollingElement.scrollHeight > innerHeight || document.scrollingElement.scrollWidth > innerWidth,
  };
});

const tapControl = async (page, control) => {
  const box = await page.$eval(`[data-control="${control}"]:not([hidden])`, (b) => {
    const all = [...document.querySelectorAll(`[data-control="${b.dataset.control}"]`)].find((x) => x.getClientRects().length);
    const r = all.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.touchscreen.tap(box.x, box.y);
};

for (const [name, viewport, share] of [['portrait', PORTRAIT, 'width'], ['landscape', LANDSCAPE, 'height']]) {
  test(`${name} ${viewport.width} x ${viewport.height}: the picture fills the ${share}, the controls are beside it and never over it`, async () => {
    const { page, errors } = await openPage(session, { viewport, fresh: true });
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('touch')), true, 'no touch controls');
    // A long note in the page's bar, which must crowd nothing.
    await page.evaluate(() => Module.quarryfall.note('A note as long as the longest the page gives: ' + 'words '.repeat(40)));
    const menus = await layout(page);
    const label = JSON.stringify(menus);
    const [size, whole] = share === 'width' ? [menus.picture.width, viewport.width] : [menus.picture.height, viewport.height];
    assert.ok(size >= (share === 'width' ? 0.95 : 0.9) * whole, label);
    assert.ok(Math.abs(menus.picture.width * 3 - menus.picture.height * 4) <= 4, label);
    assert.ok(menus.wholeFactors, label);
    assert.deepEqual(menus.covering, [], label);
    assert.equal(menus.scrolls, false, label);
    assert.deepEqual(menus.barOverControls, [], label);
    assert.deepEqual(menus.clipped, [], label);
    assert.equal(menus.stillPage, true, 'the page may scroll, zoom, select or show a context menu: ' + label);
    for (const control of ['up', 'down', 'left', 'right', 'enter', 'esc', 'p', 'q']) assert.ok(menus.controls.includes(control), label);
    assert.ok(menus.smallest >= 44, label);
    // A game's controls by touch.
    await tapControl(page, 'enter');
    await page.waitForFunction(() => Module.quarryfall.activity === 'game');
    const game = await layout(page);
    assert.deepEqual(game.covering, [], JSON.stringify(game));
    assert.deepEqual(game.clipped, [], JSON.stringify(game));
    assert.deepEqual(['pause', 'view', 'esc', 'left', 'right', 'keyboard', 'up', 'down', 'oneDown'].filter((c) => !game.controls.includes(c)), [],
                     JSON.stringify(game));
    assert.ok(game.smallest >= 44, JSON.stringify(game));
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test('on a desktop without touch the page keeps its look until the first touch', async () => {
  const { page, errors } = await openPage(session, { viewport: { width: 1024, height: 768 } });
  const shown = () => page.evaluate(() => [document.documentElement.classList.contains('touch'),
                                           document.getElementById('touch-left').getClientRects().length > 0]);
  assert.deepEqual(await shown(), [false, false]);
  await page.evaluate(() => document.getElementById('screen').dispatchEvent(
    new PointerEvent('pointerdown', { pointerType: 'touch', pointerId: 3, bubbles: true, cancelable: true })));
  assert.deepEqual(await shown(), [true, true]);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a game played by touch alone ends with the same picture as the headless twin given the same keys', async () => {
  // Each line: the page's touch, then the keys the twin is given at that tick.
  const moves = [
    ['tap enter', 'key enter'], ['wait 20', 'wait 20'],
    ['tap left', 'key left'], ['wait 3', 'wait 3'],
    ['swipe 0 0', 'key up'], ['wait 3', 'wait 3'],
    ['swipe 25 2', 'key right\nkey right'], ['wait 3', 'wait 3'],
    ['tap up', 'key up'], ['wait 3', 'wait 3'],
    ['press oneDown', 'key space'], ['wait 2', 'wait 2'], ['lift oneDown', ''], ['wait 3', 'wait 3'],
    ['tap down', 'key down'], ['wait 10', 'wait 10'], ['shot dropped.png', 'shot dropped.png'],
    ['swipe -36 0', 'key left\nkey left\nkey left'], ['wait 3', 'wait 3'],
    ['swipe 2 60', 'key down'], ['wait 10', 'wait 10'],
    ['tap view', 'key r'], ['wait 4', 'wait 4'], ['shot view.png', 'shot view.png'],
    ['tap right', 'key right'], ['wait 3', 'wait 3'],
    ['tap pause', 'key p'], ['wait 10', 'wait 10'], ['shot paused.png', 'shot paused.png'],
    ['tap pause', 'key p'], ['wait 5', 'wait 5'],
    ['tap esc', 'key esc'], ['wait 20', 'wait 20'], ['shot end.png', 'shot end.png'],
  ];
  const pageScript = START + moves.map(([touch]) => touch + '\n').join('');
  const twinScript = START + moves.map(([, keys]) => (keys ? keys + '\n' : '')).join('');
  const { page, errors } = await openPage(session, { viewport: PORTRAIT, start: scheduleScript(pageScript).start, fresh: true });
  const shots = await compareWithTwin(page, pageScript, {}, twinScript);
  assert.notDeepEqual(shots['dropped.png'].indexes, shots['view.png'].indexes, 'the view did not turn');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a held touch control repeats as a held key: after half a second, then every 92 ms', async () => {
  const twin = runTwin(START + 'key down\nkey down\nkey down\nwait 2\nshot held.png\n');
  const { page, errors } = await openPage(session, { viewport: PORTRAIT, start: scheduleScript(START).start, fresh: true });
  const at = (ms) => page.evaluate((ms) => { window.__qfClock.ms = ms; return Module.quarryfall.touchRepeat(); }, ms);
  await at(1000);
  await page.evaluate(() => {
    const button = [...document.querySelectorAll('[data-control="down"]')].find((b) => b.getClientRects().length);
    button.dispatchEvent(new PointerEvent('pointerdown', { pointerId: 5, pointerType: 'touch', bubbles: true, cancelable: true }));
  });
  for (const ms of [1499, 1500, 1591, 1592]) await at(ms);
  await page.evaluate(() => {
    const button = [...document.querySelectorAll('[data-control="down"]')].find((b) => b.getClientRects().length);
    button.dispatchEvent(new PointerEvent('pointerup', { pointerId: 5, pointerType: 'touch', bubbles: true, cancelable: true }));
  });
  assert.equal(await at(5000), -1, 'the control still repeats after its let-go');
  await waitForPicture(page, twin['held.png'], 'held.png');
  assert.deepEqual(errors, []);
  await page.close();
});

// "Enter your name" in colour 10, as the game asks for it.
const asksForName = (page) => page.evaluate(() => {
  const shown = Module.quarryfall.shownIndexes;
  let count = 0;
  for (let y = 117; y < 122; ++y) for (let x = 115; x < 205; ++x) count += shown[y * 320 + x] === 10;
  return count > 30;
});

test('a high score\'s name typed on the phone\'s keyboard is in the table after a reload; sound starts on the first touch', async () => {
  const { page, errors } = await openPage(session, { viewport: PORTRAIT, fresh: true });
  assert.equal(await page.evaluate(() => Module.quarryfall.audio), null);
  await tapControl(page, 'enter');
  assert.equal(await page.evaluate(() => Module.quarryfall.audio !== null), true, 'no sound after the first touch');
  await page.waitForFunction(() => Module.quarryfall.activity === 'game');
  // The stack of pieces can show colour 10 where the question stands, so
  // the question counts only once the game has also asked for text.
  const typingFocused = () => page.waitForFunction(() => document.activeElement === document.getElementById('typing'),
    { timeout: 3000 }).then(() => true, () => false);
  for (let i = 0; i < 150 && !((await asksForName(page)) && (await typingFocused())); ++i) {
    await tapControl(page, 'down');
    await new Promise((done) => setTimeout(done, 60));
  }
  assert.ok(await asksForName(page), 'the game never asked for a name');
  assert.ok(await typingFocused(), 'the phone\'s keyboard did not open for the name');
  // A phone's keyboard gives characters and deletions to the field, and
  // Enter as a key.
  await page.keyboard.sendCharacter('Adz');
  await page.evaluate(() => document.execCommand('delete'));
  await page.keyboard.sendCharacter('a');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Module.quarryfall.readFile('highscrs.dat') !== null);
  await page.waitForFunction(() => document.activeElement !== document.getElementById('typing'));
  await page.evaluate(() => Module.quarryfall.synced());
  assert.deepEqual(errors, []);
  await page.close();

  const again = await openPage(session, { viewport: PORTRAIT });
  const table = await readSavedFile(again.page, 'highscrs.dat');
  assert.equal(table.toString('latin1', 4, 8), 'Ada\0');
  assert.deepEqual(again.errors, []);
  await again.page.close();
});
