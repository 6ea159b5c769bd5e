// The browser's storage full, in Debian's Chromium with its profile on a
// small disk of its own: the storage fills until Chromium refuses even a
// small write (QuotaExceededError), then the game saves. Each save fails as
// it fails on a full disk in the game, nothing hangs, the page says the
// storage is full, and after a reload every file is as it was before.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  compareWithTwin, openPage, readSavedFile, runScriptInPage, runTwin, scheduleScript, smallDisksPossible, startBrowser,
} from './support.mjs';

const START = 'time 12:00:00\nwait 2\n';
const DISK_MEGABYTES = 16;
const dropUntilGameOver = () => 'key down\nwait 3\n'.repeat(40) + 'wait 40\n';
const widerThenBack = 'key d\nkey enter\nwait 2\nkey right\nkey q\nwait 2\n';

// The page's own steps, at their places in a key script ("call NAME").
function pageSteps() {
  const q = Module.quarryfall;
  window.__qfSaid = [];
  window.__qfSteps = {
    // Fills the page's storage until the browser refuses even a small
    // write: another database of the page, in ever smaller pieces of random
    // bytes (which do not compress). The player's files are kept first, and
    // remembered as the storage holds them.
    full: async () => {
      await q.synced();
      window.__qfKept = Object.fromEntries(FS.readdir('/save').filter((name) => name[0] !== '.')
        .map((name) => [name, Array.from(q.readFile(name))]));
      const db = await new Promise((done, fail) => {
        const opening = indexedDB.open('filler', 1);
        opening.onupgradeneeded = () => opening.result.createObjectStore('pieces');
        opening.onsuccess = () => done(opening.result);
        opening.onerror = () => fail(opening.error);
      });
      let key = 0;
      for (let size = 1 << 20; size >= 64;) {
        const piece = new Uint8Array(size);
        for (let at = 0; at < size; at += 65536) crypto.getRandomValues(piece.subarray(at, Math.min(size, at + 65536)));
        const refusal = await new Promise((done) => {
          const transaction = db.transaction('pieces', 'readwrite');
          transaction.objectStore('pieces').put(piece, key);
          transaction.oncomplete = () => done(null);
          transaction.onabort = () => done(transaction.error ? transaction.error.name : 'aborted');
        });
        if (refusal === null) ++key;
        else {
          window.__qfRefusal = refusal;
          size >>= 2;
        }
      }
      db.close();
    },
    // What the text console says, while it is on show.
    look: () => {
      const console = document.getElementById('console');
      window.__qfSaid.push(console.hidden ? null : console.textContent.trim());
    },
  };
}

// Puts files into the browser's storage, as an earlier visit left them.
async function keepFiles(session, files) {
  const { page } = await openPage(session);
  await page.evaluate(async (files) => {
    for (const [name, bytes] of files) FS.writeFile('/save/' + name, new Uint8Array(bytes));
    await Module.quarryfall.synced();
  }, Object.entries(files).map(([name, bytes]) => [name, Array.from(bytes)]));
  await page.close();
}

// The files the browser's storage holds for the page, read by a new page.
async function storedFiles(session) {
  const { page } = await openPage(session);
  const names = await page.evaluate(() => FS.readdir('/save').filter((name) => name[0] !== '.').sort());
  const files = {};
  for (const name of names) files[name] = Array.from(await readSavedFile(page, name));
  await page.close();
  return files;
}

const options = () => runTwin(START + widerThenBack + 'key s\nkey enter\nwait 3\n', {}, ['options.cfg'])['options.cfg'];
const highScores = () => runTwin(START + 'key enter\nwait 5\n' + dropUntilGameOver() + 'type Old\nkey enter\nwait 5\n',
                                 {}, ['highscrs.dat'])['highscrs.dat'];

// Each save with the storage full, and what the game does on a full disk:
// the twin's run, where the two show the same pictures, is the same keys
// with the disk full ("fail write 0"), or a name the game refuses.
const CASES = [
  {
    save: 'Save options',
    kept: () => ({ 'options.cfg': options() }),
    script: START + widerThenBack + 'call full\nkey s\nkey enter\nwait 5\n',
    says: "Couldn't create configuration file",
    ends: true,
  },
  {
    save: 'the save dialog',
    kept: () => ({}),
    script: START + 'key enter\nwait 2\nkey q\nwait 2\ncall full\nkey s\nkey enter\nwait 2\ntype two\nkey enter\nwait 2\n' +
      'shot refused.png\nkey z\nwait 2\nshot again.png\nkey esc\nwait 2\nshot menu.png\n',
    twin: (script) => script.replace('call full\n', '').replace('type two', 'type a b'),
  },
  {
    save: 'a high score',
    kept: () => ({ 'highscrs.dat': highScores() }),
    script: START + 'key enter\nwait 5\n' + dropUntilGameOver() + 'call full\ntype Ada\nkey enter\nwait 5\ncall look\n' +
      'key enter\nwait 5\nshot after.png\n',
    twin: (script) => script.replace('call full', 'fail write 0').replace('call look\n', ''),
    says: "Can't open high scores file",
  },
];

const noSmallDisk = smallDisksPossible() ? false : 'this machine mounts no tmpfs in a namespace of its own (unshare)';

for (const { save, kept, script, twin, says, ends } of CASES) {
  test(`with the browser's storage full, ${save} fails as on a full disk and loses nothing`,
       { skip: noSmallDisk, timeout: 120000 }, async () => {
    const session = await startBrowser({ diskMegabytes: DISK_MEGABYTES });
    try {
      await keepFiles(session, kept());
      const { page, errors } = await openPage(session, { start: scheduleScript(script).start });
      await page.evaluate(pageSteps);
      if (twin) await compareWithTwin(page, script, {}, twin(script));
      else await runScriptInPage(page, script);
      assert.equal(await page.evaluate(() => window.__qfRefusal), 'QuotaExceededError');
      if (says && ends) {
        await page.waitForFunction(() => Module.quarryfall.exitStatus !== null, { timeout: 20000 });
        assert.equal(await page.evaluate(() => Module.quarryfall.exitStatus), 1);
        assert.equal(await page.$eval('#console', (box) => box.textContent.trim()), says);
      } else if (says) assert.deepEqual(await page.evaluate(() => window.__qfSaid), [says]);
      assert.equal(await page.evaluate(() => Module.quarryfall.storage), 'failed');
      assert.match(await page.$eval('#note', (box) => box.textContent), /storage for this page is full/);
      const before = await page.evaluate(() => window.__qfKept);
      assert.deepEqual(errors, []);
      await page.close();
      assert.deepEqual(await storedFiles(session), before);
    } finally {
      await session.close();
    }
  });
}
