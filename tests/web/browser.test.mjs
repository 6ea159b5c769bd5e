// The game in Debian's Chromium, end to end: the page shows exactly what the
// headless twin shows for the same keys at the same times, keeps the
// player's files across a reload, plays a recording from the desktop game,
// and ends the way the game ends, even when the browser keeps no files.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
  compareWithTwin, firstDifference, openPage, readSavedFile, replayVerdict, runScriptInPage, runTwin,
  scheduleScript, scratch, startBrowser, waitForPicture,
} from './support.mjs';

const START = 'time 12:00:00\nwait 2\n';

// Hard drops until the stack reaches the top; the arrows after the end
// acknowledge "GAME OVER!" or are ignored by the name field.
const dropUntilGameOver = () => 'key down\nwait 3\n'.repeat(40) + 'wait 40\n';

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session.close(); });

test('the page shows what the headless twin shows: menu, a game in two views, the high-score table', async () => {
  const script = START + 'shot menu.png\nwait 7\nshot menu-turned.png\n' +
    'key enter\nwait 20\nkey left\nkey left\nwait 12\nshot game.png\nkey r\nwait 4\nshot game-view.png\n' +
    dropUntilGameOver() + 'shot popup.png\ntype Ada\nkey enter\nwait 5\nkey h\nkey enter\nwait 3\nshot table.png\n';
  const { page, errors } = await openPage(session, { start: scheduleScript(script).start });
  const shots = await compareWithTwin(page, script);
  assert.notDeepEqual(shots['menu.png'].rgba, shots['menu-turned.png'].rgba, 'the menu\'s colours did not turn');
  assert.notDeepEqual(shots['game.png'].indexes, shots['game-view.png'].indexes, 'the view did not turn');
  assert.deepEqual(errors, []);
  await page.close();
});

// Idle in the menu the page sleeps until the menu's next colour step, four
// ticks on, and not until the next tick: the program said that nothing
// changes before then (nothing_due_before). The clock stands still here.
test('idle in the menu the page sleeps until the next colour step', async () => {
  const { start } = scheduleScript(START);
  const { page, errors } = await openPage(session, { start, fresh: true });
  await page.waitForFunction(() => Module.quarryfall.shownIndexes !== null);
  const sleepsUntilTick = () => page.evaluate(() => {
    const sleeper = Module.quarryfall.sleeper;
    return sleeper && sleeper.until !== Infinity ? Math.round(sleeper.until * 1193.182 / 65536) : null;
  });
  const menuStart = Math.floor(start / 65536);
  await page.waitForFunction((tick) => {
    const sleeper = Module.quarryfall.sleeper;
    return sleeper && Math.round(sleeper.until * 1193.182 / 65536) >= tick;
  }, { timeout: 5000 }, menuStart + 1).catch(() => {});
  assert.equal(await sleepsUntilTick(), menuStart + 4);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a game played with real keys leaves its score and the changed options after a reload', async () => {
  const { page, errors } = await openPage(session);
  await page.focus('#screen');
  const press = async (key) => { await page.keyboard.press(key); await new Promise((done) => setTimeout(done, 60)); };
  // One column wider, then "Save options".
  for (const key of ['d', 'Enter', 'ArrowRight', 'q', 's', 'Enter']) await press(key);
  // Play ('p' goes from "Save options" through Practice and Playback to
  // Play), and drop pieces until the name is asked for: "Enter your name"
  // in colour 10 (a piece of that colour can cover the same place), and the
  // game reading a line, so that no key typed goes before it has thrown
  // away the keys that came before its question.
  await page.evaluate(() => {
    const tell = Module.quarryfall.textEntry;
    Module.quarryfall.textEntry = (asking) => {
      window.__qfAsking = asking;
      tell(asking);
    };
  });
  for (const key of ['p', 'p', 'p', 'Enter']) await press(key);
  const asksForName = () => page.evaluate(() => {
    if (!window.__qfAsking) return false;
    const shown = Module.quarryfall.shownIndexes;
    let count = 0;
    for (let y = 117; y < 122; ++y) for (let x = 115; x < 205; ++x) count += shown[y * 320 + x] === 10;
    return count > 30;
  });
  for (let i = 0; i < 150 && !(await asksForName()); ++i) await press('ArrowDown');
  assert.ok(await asksForName(), 'the game never asked for a name');
  await page.keyboard.type('Ada', { delay: 40 });
  await press('Enter');
  await page.waitForFunction(() => Module.quarryfall.readFile('highscrs.dat') !== null);
  await page.evaluate(() => Module.quarryfall.synced());
  assert.deepEqual(errors, []);
  await page.close();

  // A new page of the same browser: the files come back from its storage.
  const script = START + 'key h\nkey enter\nwait 3\nshot table.png\nkey esc\nwait 2\nkey d\nkey enter\nwait 3\nshot sizes.png\n';
  const again = await openPage(session, { start: scheduleScript(script).start });
  const table = await readSavedFile(again.page, 'highscrs.dat');
  const options = await readSavedFile(again.page, 'options.cfg');
  assert.equal(table.length, 280);
  assert.ok(table.readUInt32LE(0) > 0, 'no score in the first entry');
  assert.equal(table.toString('latin1', 4, 7), 'Ada');
  assert.equal(options.length, 90);
  assert.equal(options.readInt16LE(0), 11);
  await compareWithTwin(again.page, script, { 'highscrs.dat': table, 'options.cfg': options });
  assert.deepEqual(again.errors, []);
  await again.page.close();
});

// A game recorded by the desktop build: record.dat is what the save dialog
// renames to a ".qfr".
function desktopRecording() {
  const dir = runTwin(START + 'key enter\nwait 5\n' + 'key left\nwait 2\nkey up\nwait 2\nkey down\nwait 4\n'.repeat(12) +
                      'wait 60\n', {}, ['record.dat']);
  return dir['record.dat'];
}

test('a recording from the desktop game, opened with the file button, plays to the same end as the replay', async () => {
  const recording = desktopRecording();
  const verdict = replayVerdict(recording);
  assert.equal(verdict.result, 0, JSON.stringify(verdict));
  const script = START + 'key p\nkey p\nkey enter\nwait 3\nshot chooser.png\nkey enter\n' +
    Array.from({ length: 30 }, (_, i) => `wait 10\nshot playback-${i}.png\n`).join('');
  const { page, errors } = await openPage(session, { start: scheduleScript(script).start });
  const dir = scratch();
  writeFileSync(join(dir.path, 'desk.qfr'), recording);
  await page.evaluate(() => { Module.quarryfall.noteMs = 300; });
  await (await page.$('#file')).uploadFile(join(dir.path, 'desk.qfr'));
  await page.waitForFunction(() => Module.quarryfall.recordings().includes('desk.qfr'));
  dir.remove();
  // The note says so beside the picture, never over it, and goes by itself.
  assert.match(await page.$eval('#note', (box) => box.textContent), /desk\.qfr is now among your recordings/);
  assert.equal(await page.evaluate(() => {
    const [a, b] = ['#note', '#screen'].map((id) => document.querySelector(id).getBoundingClientRect());
    return a.bottom <= b.top || b.bottom <= a.top || a.right <= b.left || b.right <= a.left;
  }), true, 'the note covers the picture');
  await page.waitForFunction(() => document.getElementById('note').textContent === '');
  const shots = await compareWithTwin(page, script, { 'desk.qfr': recording });
  assert.notDeepEqual(shots['playback-0.png'].indexes, shots['chooser.png'].indexes, 'the playback did not start');
  assert.deepEqual(errors, []);
  await page.close();
});

// Drops files on the page as a player's file manager does.
const drop = (page, files) => page.evaluate((files) => {
  const transfer = new DataTransfer();
  for (const [name, bytes] of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
  window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
}, files.map(([name, bytes]) => [name, Array.from(bytes)]));

test('a dropped file that is not a recording is refused with a note and not stored', async () => {
  const { page, errors } = await openPage(session, { fresh: true });
  const recording = desktopRecording();
  const png = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');
  const foreign = Buffer.from(recording);
  foreign.writeUInt16LE(1841, 30);
  const tooWide = Buffer.from(recording);
  tooWide.writeInt16LE(21, 32);
  await drop(page, [['01-menu.png', png], ['cut.qfr', recording.subarray(0, 60)], ['foreign.qfr', foreign],
                    ['wide.qfr', tooWide]]);
  await page.waitForFunction(() => document.getElementById('note').textContent !== '');
  assert.equal(await page.$eval('#note', (box) => box.textContent),
               '01-menu.png, cut.qfr, foreign.qfr, wide.qfr are not Quarryfall recordings: they are not kept.');
  await drop(page, [['01-menu.png', png]]);
  await page.waitForFunction(() => /^01-menu.png is not/.test(document.getElementById('note').textContent));
  assert.deepEqual(await page.evaluate(() => Module.quarryfall.recordings()), []);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a dropped recording whose events are damaged gets "Invalid Playback File"', async () => {
  const damaged = Buffer.from(desktopRecording());
  damaged[129 + 10 * 20] = 0;  // the first event is not a piece entering
  const script = START + 'key p\nkey p\nkey enter\nwait 3\nkey enter\nwait 10\nshot invalid.png\n';
  const { page, errors } = await openPage(session, { start: scheduleScript(script).start, fresh: true });
  await drop(page, [['bad.qfr', damaged]]);
  await page.waitForFunction(() => Module.quarryfall.recordings().includes('bad.qfr'));
  await compareWithTwin(page, script, { 'bad.qfr': damaged });
  assert.deepEqual(errors, []);
  await page.close();
});

test('an imported recording keeps a DOS name that the chooser finds typed in any case', async () => {
  const recording = desktopRecording();
  // The font draws small letters as capitals, so the two names look alike.
  const play = (name) => START + `key p\nkey p\nkey enter\nwait 3\nkey tab\ntype ${name}\nkey enter\n` +
    Array.from({ length: 6 }, (_, i) => `wait 10\nshot playback-${i}.png\n`).join('');
  const { page, errors } = await openPage(session, { start: scheduleScript(play('DroppedG.QFR')).start, fresh: true });
  await drop(page, [['Dropped Game (2).qfr', recording]]);
  await page.waitForFunction(() => Module.quarryfall.recordings().length === 1);
  assert.deepEqual(await page.evaluate(() => Module.quarryfall.recordings()), ['droppedg.qfr']);
  await compareWithTwin(page, play('DroppedG.QFR'), { 'droppedg.qfr': recording }, play('droppedg.qfr'));
  assert.deepEqual(errors, []);
  await page.close();
});

test('a burst of 31 letters and Enter into the save dialog loses no key', async () => {
  const { page, errors } = await openPage(session);
  await page.focus('#screen');
  const press = async (key) => { await page.keyboard.press(key); await new Promise((done) => setTimeout(done, 60)); };
  // A recorded game, quit at once; then Save Playback.
  for (const key of ['Enter', 'q', 's', 'Enter']) await press(key);
  // The dialog's white frame and its blue "Save Playback To :".
  await page.waitForFunction(() => {
    const shown = Module.quarryfall.shownIndexes;
    let blue = 0;
    for (let y = 109; y < 114; ++y) for (let x = 105; x < 200; ++x) blue += shown[y * 320 + x] === 9;
    return shown[98 * 320 + 60] === 15 && blue > 30;
  });
  const letters = 'burstingwithlettersoneandthirty';
  assert.equal(letters.length, 31);
  await page.evaluate((letters) => {
    const canvas = document.getElementById('screen');
    for (const key of [...letters, 'Enter'])
      canvas.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  }, letters);
  // Eight letters make the name; the rest beep, and Enter saves.
  await page.waitForFunction(() => Module.quarryfall.recordings().includes('bursting.qfr'), { timeout: 20000 });
  assert.equal(await page.evaluate(() => Module.quarryfall.readFile('record.dat')), null);
  assert.deepEqual(errors, []);
  await page.close();
});

// The file dialog an action opens. The browser is first told to hand the
// dialog to the test, and the action comes only once it has been told.
async function fileChooserAfter(page, action) {
  const chooser = page.waitForFileChooser();
  await page.evaluate(() => new Promise((done) => setTimeout(done, 200)));
  await action();
  return chooser;
}

test('after a page button, a download or a cancelled file dialog the keys are the game\'s again', async () => {
  const twin = runTwin(START + 'key h\nwait 2\nshot h.png\nkey d\nwait 2\nshot d.png\nkey space\nwait 2\n' +
                       'key enter\nwait 3\nshot sizes.png\n');
  const { page, errors } = await openPage(session, { fresh: true });
  const client = await page.createCDPSession();
  await client.send('Browser.setDownloadBehavior', { behavior: 'deny' });
  await page.evaluate((bytes) => Module.quarryfall.addRecording('desk.qfr', new Uint8Array(bytes)),
                      Array.from(desktopRecording()));
  // A download from the recordings list, then a menu key.
  await page.click('#list');
  await page.click('#saved button[data-action=download]');
  await page.keyboard.press('h');
  await waitForPicture(page, twin['h.png'], 'h.png');
  assert.equal(await page.$eval('#saved', (list) => list.hidden), true, 'the list stays open over the game');
  // A file dialog, cancelled.
  const chooser = await fileChooserAfter(page, () => page.click('#open'));
  await chooser.cancel();
  await page.keyboard.press('d');
  await waitForPicture(page, twin['d.png'], 'd.png');
  // Space and Enter after a click on a button are the game's, not the button's.
  await page.click('#list');
  await page.keyboard.press(' ');
  await page.keyboard.press('Enter');
  await waitForPicture(page, twin['sizes.png'], 'sizes.png');
  assert.equal(await page.$eval('#saved', (list) => list.hidden), true);
  assert.deepEqual(errors, []);
  await page.close();
});

test('the page\'s commands from the keyboard take no key the game reads', async () => {
  const twin = runTwin(START + 'shot menu.png\nkey h\nwait 2\nshot h.png\nkey d\nwait 2\nshot d.png\n');
  const { page, errors } = await openPage(session, { fresh: true });
  await page.evaluate((bytes) => Module.quarryfall.addRecording('desk.qfr', new Uint8Array(bytes)),
                      Array.from(desktopRecording()));
  await page.focus('#screen');
  assert.match(await page.$eval('#bar', (bar) => bar.textContent), /Alt\+O[^]*Alt\+R[^]*F11/);
  // Alt+R: into the list, whose keys are its own until Esc.
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyR');
  await page.keyboard.up('Alt');
  assert.deepEqual(await page.evaluate(() => ({ ...document.activeElement.dataset })),
                   { name: 'desk.qfr', action: 'download' });
  await page.keyboard.press('h');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.getElementById('saved').contains(document.activeElement)), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#saved', (list) => list.hidden), true);
  await page.keyboard.press('h');
  await waitForPicture(page, twin['h.png'], 'h.png');
  // Alt+O: the file dialog; the keys go back to the game after it.
  const dir = scratch();
  writeFileSync(join(dir.path, 'again.qfr'), desktopRecording());
  await page.keyboard.down('Alt');
  const chooser = await fileChooserAfter(page, () => page.keyboard.press('KeyO'));
  await page.keyboard.up('Alt');
  await chooser.accept([join(dir.path, 'again.qfr')]);
  await page.waitForFunction(() => Module.quarryfall.recordings().includes('again.qfr'));
  dir.remove();
  await page.keyboard.press('d');
  await waitForPicture(page, twin['d.png'], 'd.png');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the recordings list is live, and deletes a recording once the player confirms', async () => {
  const { page, errors } = await openPage(session, { fresh: true });
  const rows = () => page.$$eval('#saved .recording', (all) => all.map((row) => row.textContent));
  await page.click('#list');
  assert.match(await page.$eval('#saved', (list) => list.textContent), /No recordings saved yet/);
  // A recording arrives while the list is open.
  await page.evaluate((bytes) => Module.quarryfall.addRecording('desk.qfr', new Uint8Array(bytes)),
                      Array.from(desktopRecording()));
  await page.waitForFunction(() => document.querySelectorAll('#saved .recording').length === 1);
  assert.deepEqual(await rows(), ['desk.qfrDownloadCopy linkDelete\u2026']);
  // Delete asks first; Keep keeps it.
  await page.click('#saved button[data-action=delete]');
  assert.deepEqual(await rows(), ['Delete desk.qfr?DeleteKeep']);
  await page.click('#saved button[data-action=keep]');
  assert.deepEqual(await rows(), ['desk.qfrDownloadCopy linkDelete\u2026']);
  assert.notEqual(await readSavedFile(page, 'desk.qfr'), null);
  // From the keyboard: Alt+R twice (closed and into it again), Tab to
  // Delete..., Enter asks, Keep has the focus, Tab and Enter delete.
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyR');
  await page.keyboard.press('KeyR');
  await page.keyboard.up('Alt');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  assert.deepEqual(await page.evaluate(() => ({ ...document.activeElement.dataset })), { name: 'desk.qfr', action: 'keep' });
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Module.quarryfall.recordings().length === 0);
  assert.match(await page.$eval('#saved', (list) => list.textContent), /No recordings saved yet/);
  assert.match(await page.$eval('#note', (box) => box.textContent), /desk\.qfr is deleted/);
  await page.evaluate(() => Module.quarryfall.synced());
  assert.deepEqual(errors, []);
  await page.close();
  // Gone from the browser's storage too.
  const again = await openPage(session);
  assert.equal(await readSavedFile(again.page, 'desk.qfr'), null);
  await again.page.close();
});

test('Quit shows the end page, which starts the game again', async () => {
  const { page, errors } = await openPage(session);
  await page.focus('#screen');
  await page.keyboard.press('q');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Module.quarryfall.exitStatus === 0);
  assert.equal(await page.$eval('#ended', (box) => box.hidden), false);
  await Promise.all([page.waitForNavigation(), page.click('#again')]);
  await page.waitForFunction(() => window.Module && Module.quarryfall && Module.quarryfall.firstFrameMs !== null);
  assert.deepEqual(errors, []);
  await page.close();
});

test('full screen holds the whole page: the commands, and the end page after Quit', async () => {
  const { page, errors } = await openPage(session);
  await page.focus('#screen');
  await page.keyboard.press('F11');
  await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
  // What shows at a point of an element's box is the element itself.
  const inSight = (selector) => page.$eval(selector, (shown) => {
    const box = shown.getBoundingClientRect();
    return box.width > 0 && document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2) === shown;
  });
  assert.ok(await inSight('#fullscreen'), 'the full screen button is hidden in full screen');
  await page.keyboard.press('q');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Module.quarryfall.exitStatus === 0);
  assert.equal(await page.evaluate(() => document.fullscreenElement === document.documentElement), true);
  assert.ok(await inSight('#again'), 'the end page is hidden in full screen');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the picture is scaled as on the desktop: whole-factor blocks, then smoothly to a 4:3 box', async () => {
  const { page, errors } = await openPage(session);
  for (const [width, height] of [[1920, 1080], [800, 600], [1366, 768]]) {
    await page.setViewport({ width, height });
    await page.waitForFunction((width) => window.innerWidth === width, {}, width);
    await new Promise((done) => setTimeout(done, 100));
    const fit = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const box = canvas.getBoundingClientRect(), stage = document.getElementById('stage').getBoundingClientRect();
      const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const source = Module.quarryfall.sourceCanvas.getContext('2d').getImageData(0, 0, 320, 200).data;
      const [fx, fy] = [canvas.width / 320, canvas.height / 200];
      // Every game pixel is an fx by fy block of its own colour.
      let uneven = 0;
      for (let y = 0; y < canvas.height; ++y)
        for (let x = 0; x < canvas.width; ++x)
          for (let c = 0; c < 3; ++c)
            uneven += shown[4 * (y * canvas.width + x) + c] !== source[4 * (Math.floor(y / fy) * 320 + Math.floor(x / fx)) + c];
      return { fx, fy, width: box.width, height: box.height, stageWidth: stage.width, stageHeight: stage.height, uneven };
    });
    const label = `${width} x ${height}: ${JSON.stringify(fit)}`;
    assert.equal(fit.uneven, 0, label);
    // The largest 4:3 box in the stage, and the first whole factors that reach it.
    assert.ok(Math.abs(fit.width * 3 - fit.height * 4) <= 4, label);
    assert.ok(fit.width <= fit.stageWidth && fit.height <= fit.stageHeight, label);
    assert.ok(fit.width >= fit.stageWidth - 1 || fit.height >= fit.stageHeight - 1, label);
    assert.equal(fit.fx, Math.ceil(Math.round(fit.width) / 320), label);
    assert.equal(fit.fy, Math.ceil(Math.round(fit.height) / 200), label);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('a game in a hidden tab shows its own pause until the player is back, and its recording is as with p', async () => {
  // The twin presses p where the page's tab goes out of sight.
  const game = (away, back) => START + 'key enter\nwait 20\nkey left\nwait 10\n' + away + 'wait 100\nshot away.png\n' +
    back + 'wait 3\nshot back.png\nkey space\nwait 5\nshot resumed.png\n' + dropUntilGameOver() + 'shot over.png\n';
  const [pageScript, twinScript] = [game('hide\n', 'show\n'), game('key p\n', '')];
  const { page, errors } = await openPage(session, { start: scheduleScript(pageScript).start, fresh: true });
  const shots = await compareWithTwin(page, pageScript, {}, twinScript);
  assert.notDeepEqual(shots['back.png'].indexes, shots['resumed.png'].indexes, 'the pause did not end');
  const recording = await readSavedFile(page, 'record.dat');
  assert.deepEqual(recording, runTwin(twinScript, {}, ['record.dat'])['record.dat']);
  assert.equal(replayVerdict(recording).result, 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a hidden tab leaves the menus and a playback as they are', async () => {
  const recording = desktopRecording();
  const play = (away) => START + away + 'wait 30\nshot menu.png\nkey p\nkey p\nkey enter\nwait 3\nkey enter\nwait 20\n' +
    away + Array.from({ length: 8 }, (_, i) => `wait 10\nshot playback-${i}.png\n`).join('');
  const { page, errors } = await openPage(session, { start: scheduleScript(play('hide\n')).start, fresh: true });
  await page.evaluate((bytes) => Module.quarryfall.addRecording('desk.qfr', new Uint8Array(bytes)), Array.from(recording));
  await compareWithTwin(page, play('hide\n'), { 'desk.qfr': recording }, play(''));
  assert.deepEqual(errors, []);
  await page.close();
});

test('closing or reloading the tab in a game asks first', async () => {
  const { page, errors } = await openPage(session, { fresh: true });
  await page.focus('#screen');
  const dialogs = [];
  page.on('dialog', async (dialog) => { dialogs.push(dialog.type()); await dialog.dismiss(); });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Module.quarryfall.activity === 'game');
  await page.evaluate(() => { location.reload(); });
  await new Promise((done) => setTimeout(done, 500));
  assert.deepEqual(dialogs, ['beforeunload']);
  assert.equal(await page.evaluate(() => Module.quarryfall.activity), 'game', 'the game did not stay');
  // Back in the menus a reload asks nothing.
  await page.keyboard.press('q');
  await page.waitForFunction(() => Module.quarryfall.activity === 'menus');
  await Promise.all([page.waitForNavigation(), page.evaluate(() => { location.reload(); })]);
  assert.deepEqual(dialogs, ['beforeunload']);
  assert.deepEqual(errors, []);
  await page.close();
});

// A scripted pad: a stand-in for navigator.getGamepads, which only these
// tests install, with the buttons and axes of the standard layout. It is
// plugged in and out with the browser's events, and read at once whenever
// the test changes it (the page reads it a frame apart as well).
const SCRIPTED_PAD = () => {
  const pad = { index: 0, id: 'scripted pad', connected: true, mapping: 'standard', timestamp: 0,
                buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })), axes: [0, 0, 0, 0] };
  window.__qfPad = { pad, plugged: false };
  navigator.getGamepads = () => [window.__qfPad.plugged ? pad : null, null, null, null];
};
const PAD = { SOUTH: 0, EAST: 1, WEST: 2, BACK: 8, START: 9, UP: 12, DOWN: 13 };

function scriptedPad(page) {
  const set = (state) => page.evaluate((state) => {
    const { pad } = window.__qfPad;
    for (const [button, down] of Object.entries(state.buttons || {})) pad.buttons[button].pressed = down;
    if (state.axes) pad.axes = [...state.axes, 0, 0];
    if (state.at !== undefined) window.__qfClock.ms = state.at;
    if (state.plugged !== undefined) {
      window.__qfPad.plugged = state.plugged;
      const event = new Event(state.plugged ? 'gamepadconnected' : 'gamepaddisconnected');
      Object.defineProperty(event, 'gamepad', { value: pad });
      window.dispatchEvent(event);
    }
    Module.quarryfall.readPads();
  }, state);
  return {
    set,
    async press(button) {
      await set({ buttons: { [button]: true } });
      await set({ buttons: { [button]: false } });
    },
  };
}

test('a pad in the page drives the menus as the desktop pad does, a held direction repeating', async () => {
  const twin = runTwin(START + 'key down\nwait 2\nshot down.png\nkey enter\nwait 3\nshot sizes.png\nkey esc\nwait 3\n' +
                       'shot back.png\nkey down\nkey down\nkey down\nwait 2\nshot held.png\nkey down\nwait 2\n' +
                       'shot burst.png\nkey up\nwait 2\nshot stick.png\nkey up\nwait 2\nshot stick-again.png\n' +
                       'key down\nwait 2\nshot unplugged.png\n');
  const { page, errors } = await openPage(session, { start: scheduleScript(START).start, fresh: true,
                                                     beforeLoad: SCRIPTED_PAD });
  const pad = scriptedPad(page);
  await pad.set({ plugged: true });
  await pad.press(PAD.DOWN);
  await waitForPicture(page, twin['down.png'], 'down.png');
  await pad.press(PAD.SOUTH);
  await waitForPicture(page, twin['sizes.png'], 'sizes.png');
  await pad.press(PAD.EAST);
  await waitForPicture(page, twin['back.png'], 'back.png');
  // Held: at once, after half a second, then every 92 ms; a page that did
  // not look for a while gets one key, not a burst.
  for (const at of [1000, 1499, 1500, 1591, 1592]) await pad.set({ at, buttons: at === 1000 ? { [PAD.DOWN]: true } : {} });
  await waitForPicture(page, twin['held.png'], 'held.png');
  await pad.set({ at: 5000 });
  await pad.set({ at: 5001, buttons: { [PAD.DOWN]: false } });
  await pad.set({ at: 9000 });
  await waitForPicture(page, twin['burst.png'], 'burst.png');
  // The stick counts once pushed half-way, and again only after it came
  // back near the middle.
  for (const axes of [[0, -0.45], [0, -0.6], [0, -0.3], [0, -0.6], [0, 0]]) await pad.set({ axes });
  await waitForPicture(page, twin['stick.png'], 'stick.png');
  for (const axes of [[0, -0.2], [0, -0.7], [0, 0]]) await pad.set({ axes });
  await waitForPicture(page, twin['stick-again.png'], 'stick-again.png');
  // Pulled out with a direction held: nothing more is typed.
  await pad.set({ at: 10000, buttons: { [PAD.DOWN]: true } });
  await pad.set({ plugged: false });
  await pad.set({ at: 12000 });
  await waitForPicture(page, twin['unplugged.png'], 'unplugged.png');
  await new Promise((done) => setTimeout(done, 100));
  await waitForPicture(page, twin['unplugged.png'], 'unplugged.png, a while after');
  assert.deepEqual(errors, []);
  await page.close();
});

// The KEY bytes of a recording whose pieces never bounce and never landed.
function recordedKeys(recording) {
  const at = 129 + recording.readInt16LE(32) * recording.readInt16LE(34);
  assert.equal(recording[at], 0xFA);
  const keys = [];
  let i = at + 6;
  for (; recording[i] !== 0xFD && i < recording.length; i += 3) {
    keys.push(recording[i + 2]);
    if (recording[i + 2] === 0x80) keys.push(recording[++i + 2]);
  }
  assert.equal(recording[i], 0xFD, 'the recording does not end where expected');
  return keys;
}

test('a pad in a game types its action keys, p and r, and Esc, recorded as keys', async () => {
  const { page, errors } = await openPage(session, { start: scheduleScript(START).start, fresh: true,
                                                     beforeLoad: SCRIPTED_PAD });
  const pad = scriptedPad(page);
  await pad.set({ plugged: true });
  await pad.press(PAD.SOUTH);
  await page.waitForFunction(() => Module.quarryfall.activity === 'game');
  await pad.set({ axes: [-1, 0] });
  await pad.set({ axes: [0, 0] });
  for (const button of [PAD.UP, PAD.BACK, PAD.WEST, PAD.START]) await pad.press(button);
  await page.waitForFunction(() => Module.quarryfall.activity === 'paused');
  await pad.press(PAD.EAST);  // ends the pause
  await page.waitForFunction(() => Module.quarryfall.activity === 'game');
  await pad.press(PAD.EAST);  // ends the game
  await page.waitForFunction(() => Module.quarryfall.activity === 'menus');
  // Left, Rotate (the arrows), view, One Down (space), pause, Esc.
  assert.deepEqual(recordedKeys(await readSavedFile(page, 'record.dat')),
                   [0x80, 0xCB, 0x80, 0xC8, 0xF2, 0xA0, 0xF0, 0x9B]);
  assert.deepEqual(errors, []);
  await page.close();
});

// A game played to its end by the twin, as a recording: its end marker is
// in the file.
function finishedRecording() {
  return runTwin(START + 'key enter\nwait 5\nkey left\nwait 3\n' + dropUntilGameOver(), {}, ['record.dat'])['record.dat'];
}

test('a recording shared by a link replays in the page to the end the headless replay gives, and is stored only when kept', async () => {
  const recording = finishedRecording();
  const verdict = replayVerdict(recording);
  assert.equal(verdict.result, 0, JSON.stringify(verdict));
  assert.equal(verdict.ended_by, 'end_marker', JSON.stringify(verdict));
  // The twin watches the same file through the chooser; the page, opened on
  // the link, at once.
  const end = 'wait 600\nshot end.png\n';
  const pageScript = START + end;
  const twinScript = START + 'key p\nkey p\nkey enter\nwait 3\nkey enter\n' + end;
  const link = recording.toString('base64url');
  assert.doesNotMatch(link, /[=+/]/);
  const { page, errors } = await openPage(session, { start: scheduleScript(pageScript).start, fresh: true,
                                                     address: '#play=' + link });
  const shots = await compareWithTwin(page, pageScript, { 'shared.qfr': recording }, twinScript);
  // The end: "GAME OVER!" and "Playback Finished" in colour 11.
  let finished = 0;
  for (let y = 100; y < 105; ++y) for (let x = 106; x < 210; ++x) finished += shots['end.png'].indexes[y * 320 + x] === 11;
  assert.ok(finished > 30, 'the playback had not finished');
  assert.deepEqual(await page.evaluate(() => Module.quarryfall.recordings()), []);
  // A key ends the playback: the menu, and the address no longer replays.
  await page.evaluate(() => document.getElementById('screen').dispatchEvent(
    new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true })));
  await page.waitForFunction(() => Module.quarryfall.activity === 'menus' && location.hash === '');
  assert.equal(await readSavedFile(page, 'linked.tmp'), null);
  assert.deepEqual(await page.evaluate(() => Module.quarryfall.recordings()), []);
  // Kept when the viewer asks, under a DOS name; its own link is the same.
  await page.click('#keep');
  await page.waitForFunction(() => Module.quarryfall.recordings().length === 1);
  assert.deepEqual(await readSavedFile(page, 'shared.qfr'), recording);
  assert.equal(await page.$eval('#keep', (button) => button.hidden), true);
  assert.equal(await page.evaluate(() => Module.quarryfall.linkFor(Module.quarryfall.readFile('shared.qfr'))),
               session.url + '#play=' + link);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a damaged, foreign or badly encoded recording in a link gets "Invalid Playback File" and stores nothing', async () => {
  const recording = finishedRecording();
  const link = recording.toString('base64url');
  const foreign = Buffer.from(recording);
  foreign.writeUInt16LE(1841, 30);
  const damaged = Buffer.from(recording);
  damaged[129 + 200] = 0;
  const invalid = 'wait 5\nshot invalid.png\n';
  const twin = runTwin(START + 'key p\nkey p\nkey enter\nwait 3\nkey tab\ntype nothere\nkey enter\n' + invalid,
                       { 'x.qfr': recording });
  const cases = [
    ['a foreign file', foreign.toString('base64url')],
    ['damaged events', damaged.toString('base64url')],
    ['a cut recording', recording.subarray(0, 100).toString('base64url')],
    ['a character outside base64url', link.slice(0, 40) + '+' + link.slice(41)],
    ['padding', recording.subarray(0, 130).toString('base64') + '=='],
    ['a length no bytes have', link + 'A'.repeat(link.length % 4 === 0 ? 1 : 5 - link.length % 4)],
    ['stray bits in the last character', recording.subarray(0, 130).toString('base64url').slice(0, -1) + 'B'],
    ['nothing', ''],
  ];
  for (const [label, text] of cases) {
    if (label === 'a length no bytes have') assert.equal(text.length % 4, 1);
    const { page, errors } = await openPage(session, { start: scheduleScript(START + invalid).start, fresh: true,
                                                       address: '#play=' + text });
    const shots = await runScriptInPage(page, START + invalid);
    // The menu's colours turn as time passes, so the palette indexes alone.
    assert.equal(firstDifference(twin['invalid.png'], { indexes: shots['invalid.png'].indexes }), null, label);
    assert.deepEqual(await page.evaluate(() => Module.quarryfall.recordings()), [], label);
    assert.equal(await readSavedFile(page, 'linked.tmp'), null, label);
    assert.equal(await page.$eval('#keep', (button) => button.hidden), true, label);
    assert.deepEqual(errors, [], label);
    await page.close();
  }
});

test('Copy link: after Save Playback, and for each recording in the list', async () => {
  const { page, errors } = await openPage(session, { fresh: true, beforeLoad: () => {
    window.__qfCopied = [];
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: async (text) => { window.__qfCopied.push(text); } } });
  } });
  await page.focus('#screen');
  const press = async (key) => { await page.keyboard.press(key); await new Promise((done) => setTimeout(done, 60)); };
  // A recorded game, quit at once, saved as "mine".
  for (const key of ['Enter', 'q', 's', 'Enter']) await press(key);
  await new Promise((done) => setTimeout(done, 300));
  await page.keyboard.type('mine', { delay: 40 });
  await press('Enter');
  await page.waitForFunction(() => Module.quarryfall.recordings().includes('mine.qfr'));
  assert.equal(await page.$eval('#share', (button) => button.hidden), false);
  assert.match(await page.$eval('#note', (box) => box.textContent), /mine\.qfr is saved .*Alt\+L/);
  const mine = await readSavedFile(page, 'mine.qfr');
  const address = session.url + '#play=' + mine.toString('base64url');
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyL');
  await page.keyboard.up('Alt');
  await page.waitForFunction(() => window.__qfCopied.length === 1);
  await page.click('#list');
  await page.click('#saved button[data-action=link]');
  await page.waitForFunction(() => window.__qfCopied.length === 2);
  assert.deepEqual(await page.evaluate(() => window.__qfCopied), [address, address]);
  assert.match(await page.$eval('#note', (box) => box.textContent), /link to mine\.qfr is copied/);
  // A browser that allows no copying: the address is shown, selected, to be
  // copied by hand, its keys the page's until Esc.
  await page.evaluate(() => {
    navigator.clipboard.writeText = async () => { throw new Error('not allowed'); };
    document.execCommand = () => false;
  });
  await page.click('#saved button[data-action=link]');
  await page.waitForFunction(() => document.querySelector('#note input') !== null);
  assert.deepEqual(await page.evaluate(() => [document.activeElement.value, document.activeElement.selectionEnd]),
                   [address, address.length]);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a browser that keeps no files: saving the options fails as on a failing disk', async () => {
  const { page, errors } = await openPage(session, {
    beforeLoad: () => Object.defineProperty(window, 'indexedDB', { get: () => undefined }),
  });
  await page.focus('#screen');
  await page.keyboard.press('s');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Module.quarryfall.exitStatus !== null);
  assert.equal(await page.evaluate(() => Module.quarryfall.exitStatus), 1);
  assert.match(await page.$eval('#console', (pre) => pre.textContent), /Couldn't create configuration file/);
  assert.equal(await page.$eval('#ended', (box) => box.hidden), false);
  assert.deepEqual(errors, []);
  await page.close();
});
