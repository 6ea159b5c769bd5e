// The page served by a real board (quarryfall-board, SQLite in a scratch
// directory, on the loopback), in Debian's Chromium: a game played to its end
// in the page is sent to the board under the name typed for the high-score
// table and shows on the board, whose "Watch" address plays it to the twin's
// end; a saved recording is sent from the list, each answer of the board
// told in the note strip as text; an upload that cannot reach the board
// waits in the page's storage and goes at the next open, or when the browser
// is online again, and the game goes on meanwhile.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { after, before, test } from 'node:test';

import {
  compareWithTwin, openPage, replayVerdict, runScriptInPage, runTwin, scheduleScript, startBrowser, startServer,
  waitForPicture,
} from './support.mjs';

const START = 'time 12:00:00\nwait 2\n';
// Hard drops until the stack reaches the top; the arrows after the end
// acknowledge "GAME OVER!" or are ignored by the name field.
const dropUntilGameOver = () => 'key down\nwait 3\n'.repeat(40) + 'wait 40\n';

// Recordings the twin makes: games over after a first step to one side
// (each side its own game), a practice game and a quit.
const twinRecording = (keys) => runTwin(START + keys, {}, ['record.dat'])['record.dat'];
const gameOver = (side) => twinRecording('key enter\nwait 5\nkey ' + side + '\nwait 3\n' + dropUntilGameOver());
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

let session;
before(async () => { session = await startBrowser({ board: true }); });
after(async () => { await session.close(); });

const boardApi = async (url, path) => (await fetch(url + 'api/' + path)).json();
const defaultBoard = async (url) => {
  const list = await boardApi(url, 'boards');
  return boardApi(url, 'boards/' + list.default + '?all=1');
};

const noteText = (page) => page.$eval('#note', (box) => box.textContent);

// Sends under the name typed into the note strip's field (Enter sends) and
// waits for the board's answer there.
async function sendAs(page, name) {
  await page.waitForSelector('#note form input');
  await page.$eval('#note form input', (field) => { field.value = ''; });
  await page.type('#note form input', name);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !document.querySelector('#note form') &&
                             !/^Sending/.test(document.getElementById('note').textContent));
  return noteText(page);
}

test('a game played to its end is sent under the high-score name, shows on the board, and its Watch address plays it', async () => {
  const script = START + 'key enter\nwait 5\nkey left\nwait 3\n' + dropUntilGameOver() + 'type Ada\nkey enter\nwait 5\n';
  const recording = runTwin(script, {}, ['record.dat'])['record.dat'];
  const verdict = replayVerdict(recording);
  const { page, errors } = await openPage(session, { start: scheduleScript(script).start, fresh: true });
  assert.equal(await page.$eval('#send', (button) => button.hidden), true, 'Send is offered before a game');
  await runScriptInPage(page, script);
  assert.equal(await page.$eval('#send', (button) => button.hidden), false, 'Send is not offered after the game');
  await page.click('#send');
  assert.equal(await page.$eval('#note form input', (field) => field.value), 'Ada');
  const told = await sendAs(page, 'Ada');
  assert.match(told, /^On the board: the game that just ended, as Ada, rank 1 on 10 × 20, from level 2, .* \(score \d+, rows \d+\)\. See the board$/);
  assert.equal(await page.$eval('#send', (button) => button.hidden), true, 'Send is still offered once sent');
  // The player's key, made once and kept: 32 random bytes in base64url.
  assert.match(await page.evaluate(() => localStorage.getItem('quarryfall-player-key')), /^[A-Za-z0-9_-]{43}$/);
  // On the board: the game's own recording, with the replay's score.
  const [run] = (await defaultBoard(session.url)).runs;
  assert.deepEqual([run.name, run.sha256, run.score, run.lines, run.rank],
                   ['Ada', sha256(recording), verdict.score, verdict.lines, 1]);
  assert.deepEqual(Buffer.from(await (await fetch(session.url + 'api/runs/' + run.sha256 + '.qfr')).arrayBuffer()), recording);
  assert.deepEqual(errors, []);
  await page.close();

  // The board's page lists it, and its Watch address is the game's page
  // with "#run=".
  const boardPage = await session.browser.newPage();
  await boardPage.goto(session.url + 'board');
  await boardPage.waitForFunction(() => document.querySelectorAll('#runs tr').length === 1);
  const row = await boardPage.$eval('#runs tr', (tr) => ({
    cells: [...tr.querySelectorAll('td')].slice(0, 3).map((td) => td.textContent),
    watch: tr.querySelector('a').href,
  }));
  assert.deepEqual(row, { cells: ['1', 'Ada', String(verdict.score)], watch: session.url + '#run=' + run.sha256 });
  await boardPage.close();

  // Watched, it plays to the end the twin shows for the same file.
  const end = 'wait 600\nshot end.png\n';
  const watched = await openPage(session, { start: scheduleScript(START + end).start, address: '#run=' + run.sha256 });
  const shots = await compareWithTwin(watched.page, START + end, { 'shared.qfr': recording },
                                      START + 'key p\nkey p\nkey enter\nwait 3\nkey enter\n' + end);
  // "GAME OVER!" and "Playback Finished" in colour 11.
  let finished = 0;
  for (let y = 100; y < 105; ++y) for (let x = 106; x < 210; ++x) finished += shots['end.png'].indexes[y * 320 + x] === 11;
  assert.ok(finished > 30, 'the playback had not finished');
  assert.match(await noteText(watched.page), /This run comes from the board/);
  assert.deepEqual(await watched.page.evaluate(() => Module.quarryfall.recordings()), []);
  assert.deepEqual(watched.errors, []);
  await watched.page.close();
});

test('a run the board cannot give is said so, and the menu comes', async () => {
  const menu = runTwin(START + 'wait 5\nshot menu.png\n')['menu.png'];
  const cases = [
    ['no such run', 'f'.repeat(64), /the board has no such run/],
    ['not a run\'s address', 'f'.repeat(63) + 'F', /does not name a run/],
  ];
  for (const [label, sha, said] of cases) {
    const { page, errors } = await openPage(session, { start: scheduleScript(START).start, address: '#run=' + sha });
    const shots = await runScriptInPage(page, START + 'wait 5\nshot menu.png\n');
    assert.equal(Buffer.compare(Buffer.from(shots['menu.png'].indexes), Buffer.from(menu.indexes)), 0, label);
    assert.match(await noteText(page), said, label);
    assert.deepEqual(errors, [], label);
    await page.close();
  }
});

test('each answer of the board to a recording from the list is told, names as text', async () => {
  const { page, errors } = await openPage(session, { fresh: true });
  const recordings = { 'right.qfr': gameOver('right'), 'up.qfr': gameOver('up'), 'again.qfr': gameOver('space'),
                       'practice.qfr': twinRecording('key p\nkey enter\nwait 5\n' + dropUntilGameOver()),
                       'quit.qfr': twinRecording('key enter\nwait 5\nkey left\nwait 3\nkey q\nwait 5\n') };
  for (const [name, bytes] of Object.entries(recordings))
    await page.evaluate((name, bytes) => Module.quarryfall.addRecording(name, new Uint8Array(bytes)), name, Array.from(bytes));
  await page.click('#list');
  await page.waitForSelector('#saved button[data-action=board]');
  // Another player's key owns "Bea" once the first case has posted with it.
  const otherPlayer = () => page.evaluate(() => localStorage.setItem('quarryfall-player-key', 'another-players-key-of-22-and-more'));
  const cases = [
    ['right.qfr', 'Bea', /^On the board: right\.qfr, as Bea, rank \d on 10 × 20, .*\. See the board$/],
    ['right.qfr', 'Cy', /^Already on the board: right\.qfr, as Bea’s run on 10 × 20, .*\. See the board$/],
    ['practice.qfr', 'Bea', /^The board does not count practice\.qfr: a practice game never counts\.$/],
    ['quit.qfr', 'Bea', /^The board does not count quit\.qfr: .+\.$/],
    ['up.qfr', '<b>Dee</b>', /^On the board: up\.qfr, as <b>Dee<\/b>, rank \d/, otherPlayer],
    ['again.qfr', 'bea', /^The name bea is taken on the board \(another player posted with it first\): send again\.qfr under another name\.$/],
  ];
  for (const [file, name, said, before] of cases) {
    if (before) await before();
    await page.click(`#saved button[data-action=board][data-name="${file}"]`);
    assert.match(await sendAs(page, name), said, `${file} as ${name}`);
  }
  assert.equal(await page.$('#note b'), null, 'a name was shown as markup');
  // A name the board would refuse is not sent: the field says why.
  for (const name of ['Zoë', '   ']) {
    await page.click('#saved button[data-action=board][data-name="again.qfr"]');
    await page.$eval('#note form input', (field) => { field.value = ''; });
    await page.type('#note form input', name);
    await page.keyboard.press('Enter');
    assert.match(await page.$eval('#note .problem', (problem) => problem.textContent), /1 to 18/, name);
  }
  const names = (await defaultBoard(session.url)).runs.map((run) => run.name).sort();
  assert.deepEqual(names, ['<b>Dee</b>', 'Ada', 'Bea'].sort());
  assert.deepEqual(errors, []);
  await page.close();
});

test('an upload that cannot reach the board waits, and goes at the next open or when the browser is online', async () => {
  let server = await startServer(undefined, 0, { board: true });
  const port = server.port;
  const site = { browser: session.browser, url: server.url };
  const waiting = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('quarryfall-board-waiting') || '[]').length);
  const sendFromList = async (page, file, name) => {
    if (await page.$eval('#saved', (list) => list.hidden)) await page.click('#list');
    await page.click(`#saved button[data-action=board][data-name="${file}"]`);
    return sendAs(page, name);
  };
  try {
    const first = await openPage(site, { start: scheduleScript(START).start, fresh: true });
    await first.page.evaluate((bytes) => Module.quarryfall.addRecording('late.qfr', new Uint8Array(bytes)),
                              Array.from(gameOver('right')));
    await first.page.click('#list');
    await first.page.waitForSelector('#saved button[data-action=board]');
    await server.close();
    assert.match(await sendFromList(first.page, 'late.qfr', 'Eve'),
                 /^The board cannot be reached now: late\.qfr waits in this browser and goes as soon as it can/);
    assert.equal(await waiting(first.page), 1);
    // The game goes on meanwhile: its keys are its own again.
    const table = runTwin(START + 'key h\nwait 3\nshot table.png\n')['table.png'];
    await runScriptInPage(first.page, START + 'key h\nwait 3\n');
    await waitForPicture(first.page, table, 'the high-score table');
    assert.deepEqual(first.errors, []);
    await first.page.close();

    // The board is back: the next open sends what waits.
    server = await startServer(undefined, port, { board: true });
    assert.ok(server.url, server.errors());
    const again = await openPage(site);
    await again.page.waitForFunction(() => /^On the board: late\.qfr, as Eve, rank 1/.test(document.getElementById('note').textContent));
    assert.equal(await waiting(again.page), 0);
    assert.deepEqual((await defaultBoard(site.url)).runs.map((run) => run.name), ['Eve']);

    // Down again while the page is open; up, and the browser online.
    await again.page.evaluate((bytes) => Module.quarryfall.addRecording('later.qfr', new Uint8Array(bytes)),
                              Array.from(gameOver('up')));
    await server.close();
    assert.match(await sendFromList(again.page, 'later.qfr', 'Eve'), /later\.qfr waits in this browser/);
    server = await startServer(undefined, port, { board: true });
    assert.ok(server.url, server.errors());
    await again.page.evaluate(() => window.dispatchEvent(new Event('online')));
    await again.page.waitForFunction(() => /^On the board: later\.qfr, as Eve/.test(document.getElementById('note').textContent));
    assert.equal(await waiting(again.page), 0);
    assert.deepEqual(again.errors, []);
    await again.page.close();
  } finally {
    await server.close();
  }
});
