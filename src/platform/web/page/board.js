// The page's side of a score board, built into quarryfall.js after page.js.
// When the site is served by quarryfall-board with its board on (its API
// answers), a game that counts, and any saved recording, can be sent to the
// board under a name, and the board's answer shows in the note strip. An
// upload that cannot reach the board waits in the page's storage and goes at
// the next open of the page, or once the browser is online again; it never
// holds the game. "#run=SHA256" plays a run of the board, fetched from this
// server, as a "#play=" link plays the recording it carries.
'use strict';

(function () {
  const q = Module.quarryfall;
  const API = '/api/';
  const RUN_MARK = '#run=';
  // What the page keeps for the board (localStorage): the player's key, the
  // name last used, the uploads that wait, and whether this site had a board.
  const KEY = 'quarryfall-player-key';
  const NAME = 'quarryfall-board-name';
  const WAITING = 'quarryfall-board-waiting';
  const SEEN = 'quarryfall-board-seen';
  // A board that failed (5xx) or could not be reached is tried again this
  // long after, while the page is open.
  const RETRY_MS = 60000;
  // A board that takes longer to answer a post (its verdict runs 20 s at
  // most) is taken as unreachable; a run it does not give in this time is
  // not waited for by the game.
  const POST_MS = 60000;
  const RUN_MS = 20000;

  const timeLimit = (ms) => (AbortSignal.timeout ? AbortSignal.timeout(ms) : undefined);

  const element = (id) => document.getElementById(id);

  // ---- what the page keeps ----------------------------------------------------

  // A browser that keeps nothing for pages still sends: the key then lasts
  // for the visit.
  const kept = {
    get(name) {
      try {
        return localStorage.getItem(name);
      } catch (e) {
        return null;
      }
    },
    set(name, value) {
      try {
        if (value === null) localStorage.removeItem(name);
        else localStorage.setItem(name, value);
        return true;
      } catch (e) {
        return false;
      }
    },
  };

  // The player's key, made once: 32 random bytes in base64url, which owns
  // the names it first posted with. The board keeps only its hash.
  let visitKey = null;
  const playerKey = () => {
    const stored = kept.get(KEY);
    if (stored && /^[A-Za-z0-9_-]{22,128}$/.test(stored)) return stored;
    if (!visitKey) {
      visitKey = q.base64url(crypto.getRandomValues(new Uint8Array(32)));
      kept.set(KEY, visitKey);
    }
    return visitKey;
  };

  // A name as the board takes it: 1 to 18 characters the game's font draws
  // (printable ASCII), spaces at the ends dropped.
  const boardName = (text) => {
    const name = String(text || '').trim();
    return /^[\x20-\x7e]{1,18}$/.test(name) ? name : null;
  };

  // ---- the board of this site -------------------------------------------------

  const board = { here: false, titles: {} };

  // The plain site answers 404; a board answers with its rule sets. A site
  // that cannot be reached now is taken as it was last seen.
  const lookForBoard = async () => {
    try {
      const answer = await fetch(API + 'boards', { cache: 'no-store', headers: { Accept: 'application/json' },
                                                   signal: timeLimit(RUN_MS) });
      // Read whole whatever it is: a page that leaves an answer half read
      // aborts it when it goes.
      const list = await answer.json().catch(() => null);
      if (answer.ok && list && Array.isArray(list.boards)) {
        board.here = true;
        for (const each of list.boards)
          if (each && typeof each.key == 'string') board.titles[each.key] = String(each.title);
        kept.set(SEEN, '1');
      } else if (answer.status === 404 || answer.ok) {
        board.here = false;
        kept.set(SEEN, null);
      } else {
        board.here = kept.get(SEEN) === '1';
      }
    } catch (e) {
      board.here = kept.get(SEEN) === '1';
    }
    showSend();
  };

  // ---- sending ------------------------------------------------------------------

  // One upload: the recording, the name, and what the notes call it. The
  // answer: the status (0 when the board could not be reached), its JSON,
  // and the seconds a 429 asks to wait.
  const post = async (upload) => {
    let answer, body;
    try {
      answer = await fetch(API + 'runs?name=' + encodeURIComponent(upload.name), {
        method: 'POST',
        cache: 'no-store',
        headers: { 'X-Player-Key': playerKey(), 'Content-Type': 'application/octet-stream' },
        body: upload.bytes,
        signal: timeLimit(POST_MS),
      });
      body = (await answer.json().catch(() => null)) || {};
    } catch (e) {
      return { status: 0, body: {}, wait: 0 };
    }
    return { status: answer.status, body, wait: Number(answer.headers.get('Retry-After')) || 0 };
  };

  // An upload the board did not answer for good waits and goes again.
  const mustWait = (status) => status === 0 || status === 429 || status >= 500;

  // A note: text, and a link after it. Everything from the board is text.
  const noteWithLink = (text, link) => {
    q.note(text);
    if (!link) return;
    const anchor = document.createElement('a');
    anchor.href = link.href;
    anchor.target = '_blank';
    anchor.rel = 'noopener';
    anchor.textContent = link.text;
    element('note').append(' ', anchor);
  };

  const boardTitle = (key) => board.titles[key] || String(key);

  // What the player is told of an answer.
  const answerNote = (upload, { status, body, wait }) => {
    const what = upload.label;
    const error = typeof body.error == 'string' ? body.error : '';
    if (status === 201 || status === 200) {
      const where = { href: '/board#board=' + encodeURIComponent(String(body.board)), text: 'See the board' };
      const figures = ' (score ' + body.score + ', rows ' + body.lines + ')';
      if (status === 201 && body.rank !== undefined)
        return noteWithLink('On the board: ' + what + ', as ' + body.name + ', rank ' + body.rank + ' on ' +
                            boardTitle(body.board) + figures + '.', where);
      return noteWithLink('Already on the board: ' + what + ', as ' + body.name + '\u2019s run on ' +
                          boardTitle(body.board) + figures + '.', where);
    }
    if (status === 422)
      return q.note('The board does not count ' + what + ': ' + (body.reason || error || 'it does not count') + '.');
    if (status === 403 && error === 'name taken')
      return q.note('The name ' + upload.name + ' is taken on the board (another player posted with it first): ' +
                    'send ' + what + ' under another name.');
    if (status === 403 && error === 'name blocked')
      return q.note('The name ' + upload.name + ' is blocked on this board: send ' + what + ' under another name.');
    if (status === 413) return q.note('The board takes nothing as large as ' + what + '.');
    if (status === 429)
      return q.note('The board takes no more uploads from here for now: ' + what + ' waits in this browser and goes ' +
                    (wait ? 'in ' + wait + ' s.' : 'later.'));
    if (mustWait(status))
      return q.note('The board cannot be reached now' + (status ? ' (it answered ' + status + ')' : '') + ': ' + what +
                    ' waits in this browser and goes as soon as it can, at the latest when this page is opened again.');
    return q.note('The board refused ' + what + ' (' + status + (error ? ': ' + error : '') + ').');
  };

  // ---- the uploads that wait --------------------------------------------------

  const waitingUploads = () => {
    try {
      const list = JSON.parse(kept.get(WAITING) || '[]');
      return Array.isArray(list) ? list.filter((u) => u && typeof u.recording == 'string' && boardName(u.name)) : [];
    } catch (e) {
      return [];
    }
  };
  const keepWaiting = (list) => kept.set(WAITING, list.length ? JSON.stringify(list) : null);

  // Kept to go later, under what it will be called then; false when the
  // browser would not keep it.
  const wait = (upload) => {
    const recording = q.base64url(upload.bytes);
    const list = waitingUploads().filter((u) => u.recording !== recording);
    list.push({ name: upload.name, label: upload.later, recording });
    return keepWaiting(list);
  };

  const sent = (recording) => keepWaiting(waitingUploads().filter((u) => u.recording !== recording));

  // One tab at a time sends what waits (the board would answer a second
  // post of the same bytes with the first entry, but the player would be
  // told twice).
  const oneTabAtATime = (run) =>
    (navigator.locks ? navigator.locks.request('quarryfall-board-waiting', run) : run());

  let retry = 0;
  const tryAgainIn = (ms) => {
    clearTimeout(retry);
    retry = setTimeout(sendWaiting, ms);
  };

  // Sends the uploads that wait, in order, until one must wait again; the
  // notes of those sent are shown together.
  let sending = null;
  const sendWaiting = () => {
    if (sending) return sending;
    sending = oneTabAtATime(async () => {
      const told = [];
      for (const waiting of waitingUploads()) {
        const bytes = q.fromBase64url(waiting.recording);
        const upload = { name: waiting.name, label: String(waiting.label || 'your game that waited'), bytes };
        if (!bytes) {
          sent(waiting.recording);
          continue;
        }
        const result = await post(upload);
        if (mustWait(result.status)) {
          tryAgainIn(result.status === 429 ? Math.max(1, result.wait) * 1000 : RETRY_MS);
          break;
        }
        sent(waiting.recording);
        answerNote(upload, result);
        told.push(element('note').textContent);
      }
      if (told.length > 1) q.note(told.join(' '));
    }).catch(() => {}).finally(() => { sending = null; });
    return sending;
  };

  // An upload of the player's: sent now, or kept to go later. True once it
  // is settled, answered for good or waiting; false when the player may
  // send it again (another name, a board that would not take it now).
  const send = async (upload) => {
    q.note('Sending ' + upload.label + ' to the board\u2026');
    const result = await post(upload);
    if (mustWait(result.status)) {
      if (!wait(upload)) {
        q.note('The board cannot be reached now, and this browser would not keep ' + upload.label +
               ' to send later: try again in a while.');
        return false;
      }
      tryAgainIn(result.status === 429 ? Math.max(1, result.wait) * 1000 : RETRY_MS);
    }
    answerNote(upload, result);
    // The name the board took (or will be asked to) is the next one offered.
    if (mustWait(result.status) || result.status === 200 || result.status === 201) kept.set(NAME, upload.name);
    return mustWait(result.status) || [200, 201, 413, 422].includes(result.status);
  };

  // ---- asking for the name ------------------------------------------------------

  // The name is asked in the note strip, the last one used (or the one typed
  // for the high-score table) ready; Enter sends, Esc goes back to the game.
  // `later` is what a note calls the upload should it go at a later visit.
  const askName = ({ label, later = label, bytesOf, settled = () => {} }) => {
    q.note('Send ' + label + ' to the board as ');
    const form = document.createElement('form');
    form.className = 'send';
    const field = document.createElement('input');
    field.maxLength = 18;
    field.value = boardName(kept.get(NAME)) || '';
    field.spellcheck = false;
    field.autocomplete = 'nickname';
    field.setAttribute('aria-label', 'Your name on the board (1 to 18 characters)');
    const button = document.createElement('button');
    button.type = 'submit';
    button.textContent = 'Send';
    const problem = document.createElement('span');
    problem.className = 'problem';
    form.append(field, ' ', button, ' ', problem);
    form.addEventListener('submit', async (event) => {
      event.preventDefault();
      const name = boardName(field.value);
      if (!name) {
        problem.textContent = 'A name is 1 to 18 letters, digits, spaces or signs of the keyboard (no accents).';
        field.focus({ preventScroll: true });
        return;
      }
      const bytes = bytesOf();
      q.focusGame();
      if (!bytes) {
        q.note(label + ' is no longer among your recordings.');
        return;
      }
      if (await send({ name, label, later, bytes })) settled();
    });
    element('note').appendChild(form);
    field.focus({ preventScroll: true });
    field.select();
  };

  // ---- the game that just ended ----------------------------------------------

  const lastGame = { bytes: null };

  const showSend = () => { element('send').hidden = !(board.here && lastGame.bytes); };

  const forgetLastGame = () => {
    lastGame.bytes = null;
    showSend();
  };

  // The program has finished the recording of a game that counts: it is
  // read now, since the next game replaces the file.
  q.gameOverRecorded = () => {
    lastGame.bytes = q.readFile('record.dat');
    showSend();
  };

  // The name typed for the high-score table is the next one offered.
  q.highScoreName = (typed) => {
    const name = boardName(typed);
    if (name) kept.set(NAME, name);
  };

  q.recordingCommands.push({
    text: 'Send to the board',
    action: 'board',
    shown: () => board.here,
    run: (name) => askName({ label: name, bytesOf: () => q.readFile(name) }),
  });

  // ---- a run of the board, from its address -----------------------------------

  // "#run=SHA256": the run's recording from this server, played as a
  // "#play=" link plays its own; one that cannot be fetched is said so and
  // the menu comes.
  q.linkReaders.push({
    mark: RUN_MARK,
    note: 'This run comes from the board: it is not among your recordings unless you keep it (Alt+K).',
    read: async (sha) => {
      const cannot = (why) => {
        q.note('The board\u2019s run ' + sha.slice(0, 64) + ' cannot be played: ' + why + '.');
        return null;
      };
      if (!/^[0-9a-f]{64}$/.test(sha)) return cannot('its address does not name a run (64 hex digits)');
      let answer;
      try {
        answer = await fetch(API + 'runs/' + sha + '.qfr', { signal: timeLimit(RUN_MS) });
        const bytes = new Uint8Array(await answer.arrayBuffer());
        if (answer.ok) return { bytes };
      } catch (e) {
        return cannot(answer ? 'its recording did not come whole' : 'the board cannot be reached');
      }
      return cannot(answer.status === 404 ? 'the board has no such run' : 'the board answered ' + answer.status);
    },
  });

  // ---- the page around it -----------------------------------------------------

  const wireBoard = () => {
    element('send').addEventListener('click', () => {
      if (!lastGame.bytes || element('send').hidden) return;
      askName({ label: 'the game that just ended', later: 'your game that waited', bytesOf: () => lastGame.bytes,
                settled: forgetLastGame });
    });
    q.pageKeys.KeyB = () => element('send').click();
    window.addEventListener('online', sendWaiting);
    lookForBoard();
    if (waitingUploads().length) sendWaiting();
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wireBoard);
  else wireBoard();
})();
