// The page's side of the browser back-end, built into quarryfall.js ahead of
// the program: the clock, the idle wait, the canvas and the text console, the
// speaker, fullscreen, the end page, and the player's files kept in the
// browser's storage (IndexedDB) and synced after every change.
'use strict';

var Module = typeof Module != 'undefined' ? Module : {};

(function () {
  const SAVE = '/save';
  const GAME = '/game';
  const ARCHIVE = 'quarfal.dat';
  // Where the recording a link carries is put for the program, which plays
  // it first and deletes it: not a ".qfr", so no list ever shows it.
  const LINKED = 'linked.tmp';
  const LINK_MARK = '#play=';

  // The 16 text colours of the console.
  const TEXT_COLOURS = ['#000', '#00a', '#0a0', '#0aa', '#a00', '#a0a', '#a50', '#aaa',
                        '#555', '#55f', '#5f5', '#5ff', '#f55', '#f5f', '#ff5', '#fff'];

  const element = (id) => document.getElementById(id);

  // Milliseconds since the local midnight before the page started, on the
  // page's monotonic clock.
  const startEpoch = Date.now();
  const clockOrigin = startEpoch - new Date(startEpoch).setHours(0, 0, 0, 0) - performance.now();

  const q = {
    sleeper: null,       // the program's idle wait: {until, wake}
    firstFrameMs: null,  // when the first picture reached the canvas
    shownIndexes: null,  // the palette indexes of the picture on the canvas
    shownPalette: null,  // its colours, four bytes an entry
    storage: 'starting', // 'kept', 'refused' or 'failed'
    syncing: null,       // the sync under way
    dirty: false,        // the player's files changed since the last sync
    audio: null,
    exitStatus: null,    // set when the program has ended
  };
  Module.quarryfall = q;

  q.clockMs = () => clockOrigin + performance.now();

  q.idle = (deadlineMs) => new Promise((resolve) => {
    syncWhenChanged();
    const sleeper = {
      until: deadlineMs < 0 ? Infinity : deadlineMs,
      timer: 0,
      wake: () => {
        if (q.sleeper !== sleeper) return;
        q.sleeper = null;
        clearTimeout(sleeper.timer);
        resolve();
      },
    };
    // Timers may fire a little early: a wake before the deadline costs a
    // second wake.
    if (deadlineMs >= 0) sleeper.timer = setTimeout(sleeper.wake, Math.max(0, Math.ceil(deadlineMs - q.clockMs()) + 1));
    q.sleeper = sleeper;
  });

  q.wake = () => { if (q.sleeper) q.sleeper.wake(); };

  // ---- the picture ----------------------------------------------------------

  let image = null;
  let showing = null;  // the element on show, the canvas or the console

  // Touching `hidden` costs the page a style and layout pass even when it
  // changes nothing, so it is touched only when the other one is to show.
  const show = (id) => {
    if (showing === id) return;
    showing = id;
    element('screen').hidden = id !== 'screen';
    element('console').hidden = id !== 'console';
  };

  // The picture is scaled as on the desktop: enlarged by whole factors,
  // nearest-neighbour, to the first size at least as large as its 4:3 box
  // in the screen's own pixels (every game pixel the same block), and the
  // browser scales that smoothly the last bit down to the box, which blurs
  // at most one screen pixel at each edge of a game pixel instead of making
  // some 4 and others 5 screen pixels wide. The picture itself, 320 x 200,
  // is kept in a canvas of its own, which tests read back.
  const picture = { source: null, sourceContext: null, context: null, factorX: 1, factorY: 1 };

  const startPicture = () => {
    if (picture.source) return;
    picture.source = document.createElement('canvas');
    picture.source.width = 320;
    picture.source.height = 200;
    picture.sourceContext = picture.source.getContext('2d', { alpha: false });
    q.sourceCanvas = picture.source;
    q.shownIndexes = new Uint8Array(64000);
    fitPicture();
  };

  // The rows of the picture, enlarged onto the canvas on show.
  const enlargeRows = (firstRow, rows) => {
    if (!picture.context || rows <= 0) return;
    picture.context.imageSmoothingEnabled = false;
    picture.context.drawImage(picture.source, 0, firstRow, 320, rows, 0, firstRow * picture.factorY,
                              320 * picture.factorX, rows * picture.factorY);
  };

  // The largest 4:3 box in the stage, in the screen's pixels, and the
  // enlargement that is scaled down to it.
  const fitPicture = () => {
    const stage = element('stage').getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const [width, height] = [Math.round(stage.width * ratio), Math.round(stage.height * ratio)];
    let boxWidth = width, boxHeight = Math.floor(width * 3 / 4);
    if (boxHeight > height) [boxWidth, boxHeight] = [Math.floor(height * 4 / 3), height];
    boxWidth = Math.max(boxWidth, 1);
    boxHeight = Math.max(boxHeight, 1);
    for (const id of ['screen', 'console']) {
      element(id).style.width = boxWidth / ratio + 'px';
      element(id).style.height = boxHeight / ratio + 'px';
    }
    if (!picture.source) return;
    const factorX = Math.ceil(boxWidth / 320), factorY = Math.ceil(boxHeight / 200);
    const canvas = element('screen');
    if (picture.context && factorX === picture.factorX && factorY === picture.factorY) return;
    [picture.factorX, picture.factorY] = [factorX, factorY];
    canvas.width = 320 * factorX;
    canvas.height = 200 * factorY;
    picture.context = canvas.getContext('2d', { alpha: false, desynchronized: true });
    enlargeRows(0, 200);
  };
  q.fitPicture = fitPicture;

  // The canvas is given the program's own pixels (its memory never moves),
  // and only the rows that changed.
  q.drawPicture = (rgba, indexes, firstRow, rows) => {
    startPicture();
    if (!image || image.data.byteOffset !== rgba) image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 256000), 320, 200);
    if (rows > 0) {
      picture.sourceContext.putImageData(image, 0, 0, 0, firstRow, 320, rows);
      enlargeRows(firstRow, rows);
    }
    q.shownIndexes.set(HEAPU8.subarray(indexes, indexes + 64000));
    show('screen');
    if (q.firstFrameMs === null) q.firstFrameMs = performance.now();
  };

  q.drawConsole = (cells, row, column) => {
    const pre = element('console');
    pre.textContent = '';
    let lines = 25;
    while (lines > row + 1) {
      let blank = true;
      for (let x = 0; x < 80 && blank; ++x) blank = HEAPU8[cells + 2 * ((lines - 1) * 80 + x)] === 32;
      if (!blank) break;
      --lines;
    }
    for (let y = 0; y < lines; ++y) {
      let run = null;
      for (let x = 0; x < 80; ++x) {
        const at = cells + 2 * (y * 80 + x);
        const code = HEAPU8[at];
        const colour = TEXT_COLOURS[HEAPU8[at + 1] & 15];
        if (!run || run.dataset.colour !== colour) {
          run = document.createElement('span');
          run.dataset.colour = colour;
          run.style.color = colour;
          run.textContent = '';
          pre.appendChild(run);
        }
        run.textContent += code >= 32 && code < 127 ? String.fromCharCode(code) : ' ';
      }
      pre.appendChild(document.createTextNode('\n'));
    }
    show('console');
  };

  // ---- keys, sound, fullscreen, the end ----------------------------------

  q.firstKey = () => {
    if (q.audio || typeof AudioContext == 'undefined') return;
    try {
      const audio = new AudioContext();
      const oscillator = audio.createOscillator();
      const gain = audio.createGain();
      oscillator.type = 'square';
      gain.gain.value = 0;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
      // Quiet: the browser may let the audio sleep.
      audio.suspend();
      q.audio = { audio, oscillator, gain };
    } catch (e) {
      q.audio = null;
    }
  };

  q.tone = (hertz) => {
    if (!q.audio) return;
    const { audio, oscillator, gain } = q.audio;
    if (hertz > 0) {
      oscillator.frequency.setValueAtTime(Math.min(hertz, audio.sampleRate / 2), audio.currentTime);
      gain.gain.setValueAtTime(0.05, audio.currentTime);
      audio.resume();
    } else {
      gain.gain.setValueAtTime(0, audio.currentTime);
      audio.suspend();
    }
  };

  // The whole page goes full screen, not the picture alone: its commands,
  // notes and the end page stay in sight.
  q.toggleFullscreen = () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  };

  // ---- gamepads ----------------------------------------------------------------

  // While a pad is connected, every pad in the standard layout is read a
  // frame apart and handed to the program, which types what the pad mapping
  // says and repeats a held direction. No pad, no reading.
  const PAD_READ_MS = 16;
  const pads = { connected: new Set(), timer: 0 };

  const stickAxis = (value) => Math.max(-32768, Math.min(32767, Math.round((value || 0) * 32767)));

  q.readPads = () => {
    if (q.exitStatus !== null || !Module.calledRun) return;
    const now = q.clockMs();
    for (const pad of navigator.getGamepads ? navigator.getGamepads() : []) {
      if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
      let buttons = 0;
      pad.buttons.forEach((button, number) => { if (number < 32 && button.pressed) buttons |= 1 << number; });
      Module._quarryfall_pad_state(pad.index, buttons >>> 0, stickAxis(pad.axes[0]), stickAxis(pad.axes[1]), now);
    }
    Module._quarryfall_pad_repeat(now);
  };

  const padsChanged = () => {
    if (pads.connected.size && !pads.timer) pads.timer = setInterval(q.readPads, PAD_READ_MS);
    if (!pads.connected.size && pads.timer) {
      clearInterval(pads.timer);
      pads.timer = 0;
    }
  };

  const watchPads = () => {
    window.addEventListener('gamepadconnected', (event) => {
      pads.connected.add(event.gamepad.index);
      padsChanged();
    });
    window.addEventListener('gamepaddisconnected', (event) => {
      pads.connected.delete(event.gamepad.index);
      if (Module.calledRun) Module._quarryfall_pad_gone(event.gamepad.index);
      padsChanged();
    });
    // Pads the browser knew before the page.
    for (const pad of navigator.getGamepads ? navigator.getGamepads() : []) if (pad) pads.connected.add(pad.index);
    padsChanged();
  };

  // ---- a tab out of sight, a tab closed -------------------------------------

  // What the program says it is doing (platform::Activity).
  const ACTIVITIES = ['menus', 'game', 'paused', 'playback'];
  q.activity = 'menus';
  let pauseRetry = 0;

  // A game whose tab goes out of sight stands still: the page types the
  // game's own 'p' as soon as the game has read every key before it, so the
  // game shows its pause until the player is back, and the recording holds
  // the pause as any other. Menus and playbacks are left as they are.
  const pauseWhileHidden = () => {
    clearTimeout(pauseRetry);
    pauseRetry = 0;
    if (document.visibilityState !== 'hidden' || q.exitStatus !== null || q.activity !== 'game') return;
    if (Module._quarryfall_pause_game() === 0) pauseRetry = setTimeout(pauseWhileHidden, 100);
  };

  q.activityChanged = (activity) => {
    q.activity = ACTIVITIES[activity] || 'menus';
    linkedPlayback(q.activity);
    if (q.activity === 'game' && document.visibilityState === 'hidden' && !pauseRetry)
      pauseRetry = setTimeout(pauseWhileHidden, 0);
  };

  // Closing or reloading the tab in a game asks first.
  const askBeforeLeavingAGame = (event) => {
    if (q.exitStatus !== null || (q.activity !== 'game' && q.activity !== 'paused')) return;
    event.preventDefault();
    event.returnValue = '';
  };

  q.ended = (status) => {
    q.exitStatus = status;
    q.synced();
    q.tone(0);
    element('ended').hidden = false;
    element('again').focus();
  };

  // ---- the player's files ----------------------------------------------------

  // A note goes away by itself after a while, unless the pointer rests on
  // it; a new one takes its place.
  q.noteMs = 8000;
  let noteTimer = 0;
  const note = (text) => {
    const box = element('note');
    clearTimeout(noteTimer);
    box.textContent = text;
    const fade = () => {
      if (box.matches(':hover') || box.contains(document.activeElement)) noteTimer = setTimeout(fade, 1000);
      else box.textContent = '';
    };
    if (text) noteTimer = setTimeout(fade, q.noteMs);
  };
  q.note = note;

  // The storage's mount of the player's directory, once it has given the
  // files.
  const storage = { mount: null };

  // A disk that fails: the directory and its files become read-only, so
  // every later save fails as the game reports a failed save.
  const storageFails = (state, text) => {
    q.storage = state;
    try {
      for (const name of FS.readdir(SAVE)) if (name !== '.' && name !== '..') FS.chmod(SAVE + '/' + name, 0o444);
      FS.chmod(SAVE, 0o555);
    } catch (e) { /* nothing more can be done */ }
    note(text);
  };

  // What the player is told when the storage gives up: a full one is the
  // common case, and one the player can do something about.
  const failureNote = (error) => (error && error.name === 'QuotaExceededError'
    ? 'The browser\u2019s storage for this page is full, so nothing more is saved. To make room, clear other ' +
      'sites\u2019 data in the browser\u2019s settings (or delete recordings you no longer need after a reload), ' +
      'then reload the page.'
    : 'The browser would not keep the game\u2019s files (its storage refused them): nothing more is saved.');

  const storageGivesUp = (error) => {
    if (q.storage !== 'kept') return;
    console.warn('Quarryfall: the files could not be kept:', error);
    storageFails('failed', failureNote(error));
  };

  // The player's files into the browser's storage, in one transaction that
  // reads what the storage holds and writes what changed: kept whole or not
  // at all. IDBFS's own sync hears only its transaction's `error` and
  // `complete`; a full storage aborts the transaction as it commits, which
  // fires `abort` alone, so its callback never came and a program waiting
  // on it waited for ever. Here every end is heard, once: the callback gets
  // the storage's refusal, or null.
  const pushFiles = (mount, callback) => {
    let answered = false;
    const answer = (error) => {
      if (answered) return;
      answered = true;
      callback(error);
    };
    IDBFS.getDB(mount.mountpoint, (error, db) => {
      let transaction;
      try {
        if (error || !db) throw error || new Error('the storage could not be opened');
        transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        answer(e);
        return;
      }
      // A step that fails is not excused: the whole transaction aborts.
      let failure = null;
      transaction.onerror = (event) => { failure = failure || event.target.error; };
      transaction.onabort = () => answer(failure || transaction.error || new Error('the storage dropped the files'));
      transaction.oncomplete = () => answer(null);
      const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      const stored = new Map();
      store.index('timestamp').openKeyCursor().onsuccess = (event) => {
        const cursor = event.target.result;
        if (cursor) {
          stored.set(cursor.primaryKey, cursor.key.getTime());
          cursor.continue();
          return;
        }
        try {
          storeChanges(mount, store, stored);
        } catch (e) {
          failure = failure || e;
          transaction.abort();
        }
      };
    });
  };

  // What changed since the storage last took the files: each file or
  // directory whose time differs, and what is no longer there. The files
  // are read here, in one go, so nothing changes under the reading.
  const storeChanges = (mount, store, stored) => {
    IDBFS.getLocalSet(mount, (error, local) => {
      if (error) throw error;
      for (const path of Object.keys(local.entries).sort()) {
        if (stored.get(path) === local.entries[path].timestamp.getTime()) continue;
        IDBFS.loadLocalEntry(path, (entryError, entry) => {
          if (entryError) throw entryError;
          store.put(entry, path);
        });
      }
      for (const path of stored.keys()) if (!Object.hasOwn(local.entries, path)) store.delete(path);
    });
  };

  // Keeps the player's files in the storage now: true once they are kept.
  // A storage that refuses gives up for the rest of the visit.
  const keepFiles = () => new Promise((resolve) => {
    if (q.storage !== 'kept') {
      resolve(false);
      return;
    }
    q.dirty = false;
    pushFiles(storage.mount, (error) => {
      if (error) storageGivesUp(error);
      resolve(!error);
    });
  });

  // The storage is brought up to date whenever the program waits after a
  // change (a save is whole by then), and once more at the end.
  const syncWhenChanged = () => {
    if (!q.dirty || q.syncing || q.storage !== 'kept') return;
    q.syncing = keepFiles().then(() => { q.syncing = null; });
  };

  const changed = (path) => {
    if (!path || !path.startsWith(SAVE + '/') || path === SAVE + '/' + LINKED) return;
    q.dirty = true;
    if (q.recordingsChanged) q.recordingsChanged();
  };

  q.synced = async () => {
    for (syncWhenChanged(); q.syncing; syncWhenChanged()) await q.syncing;
  };

  // The program's own steps that must be kept before it goes on (files.js):
  // a flush of a file or of the directory, and a rename, the step of a save
  // that changes what the player has. Each waits for the storage, and fails
  // when it refuses, as on a disk that is full.
  const inStorage = (path) => storage.mount !== null && (path === SAVE || path.startsWith(SAVE + '/'));

  q.flushKept = (path) => (inStorage(path) ? keepFiles() : Promise.resolve(true));

  // The rename is made, then kept; one the storage refuses is undone, and
  // the file it replaced put back, before the files turn read-only: the
  // player's files are then what the storage still holds.
  q.renameKept = (from, to) => {
    const replaced = fileUnder(to);
    FS.rename(from, to);
    if (!inStorage(from) || !inStorage(to) || q.storage !== 'kept') return Promise.resolve(renamed(from, to));
    q.dirty = false;
    return new Promise((resolve) => pushFiles(storage.mount, (error) => {
      if (!error) {
        resolve(renamed(from, to));
        return;
      }
      putBack(from, to, replaced);
      storageGivesUp(error);
      resolve(false);
    }));
  };

  // An ordinary file as it stands, to be put back.
  const fileUnder = (path) => {
    try {
      const status = FS.stat(path);
      return FS.isFile(status.mode) ? { contents: FS.readFile(path), mode: status.mode, time: status.mtime.getTime() } : null;
    } catch (e) {
      return null;
    }
  };

  const putBack = (from, to, replaced) => {
    try {
      FS.rename(to, from);
      if (!replaced) return;
      FS.writeFile(to, replaced.contents);
      FS.chmod(to, replaced.mode);
      FS.utime(to, replaced.time, replaced.time);
    } catch (e) { /* the storage holds them still */ }
  };

  // The save dialog moves the game's recording to its new name.
  const renamed = (from, to) => {
    if (/\/record\.dat$/i.test(from) && /\.qfr$/i.test(to) && to.startsWith(SAVE + '/')) saved(to.slice(SAVE.length + 1));
    return true;
  };

  const watchSaves = () => {
    const close = FS.close, write = FS.write, unlink = FS.unlink, rename = FS.rename;
    FS.close = function (stream) {
      const result = close.apply(this, arguments);
      if ((stream.flags & 3) !== 0) changed(stream.path);
      return result;
    };
    FS.write = function (stream) {
      const result = write.apply(this, arguments);
      changed(stream.path);
      return result;
    };
    FS.unlink = function (path) {
      const result = unlink.apply(this, arguments);
      changed(path);
      return result;
    };
    FS.rename = function (from, to) {
      const result = rename.apply(this, arguments);
      changed(to);
      return result;
    };
  };

  const loadSaves = () => new Promise((resolve) => {
    if (typeof indexedDB == 'undefined' || !indexedDB) {
      storageFails('refused', 'This browser keeps no files for pages: nothing can be saved.');
      resolve();
      return;
    }
    try {
      const mounted = FS.mount(IDBFS, {}, SAVE).mount;
      FS.syncfs(true, (error) => {
        if (error) storageFails('refused', 'The browser refused to keep the game\u2019s files: nothing can be saved.');
        else {
          storage.mount = mounted;
          q.storage = 'kept';
        }
        resolve();
      });
    } catch (e) {
      storageFails('refused', 'The browser refused to keep the game\u2019s files: nothing can be saved.');
      resolve();
    }
  });

  const loadArchive = () => fetch(ARCHIVE).then((response) => {
    if (!response.ok) throw new Error(response.status);
    return response.arrayBuffer();
  }).then((bytes) => FS.writeFile(GAME + '/' + ARCHIVE, new Uint8Array(bytes)))
    .catch(() => { /* the program says the archive is missing */ });

  // The recordings among the player's files.
  q.recordings = () => {
    try {
      return FS.readdir(SAVE).filter((name) => /\.qfr$/i.test(name) && FS.isFile(FS.stat(SAVE + '/' + name).mode)).sort();
    } catch (e) {
      return [];
    }
  };

  // One of the player's files, or null.
  q.readFile = (name) => {
    try {
      return FS.readFile(SAVE + '/' + name);
    } catch (e) {
      return null;
    }
  };

  // Whether the bytes begin with a header the playback accepts: the game's
  // own test.
  q.isPlayback = (bytes) => {
    const length = Math.min(bytes.length, 129);
    const at = Module._malloc(Math.max(length, 1));
    try {
      HEAPU8.set(bytes.subarray(0, length), at);
      return Module._quarryfall_is_playback_header(at, length) === 1;
    } finally {
      Module._free(at);
    }
  };

  // A recording from elsewhere joins the player's: under a DOS name (eight
  // letters and ".qfr", in small letters; the game finds it typed in any
  // case) that no other recording has, so the chooser lists it.
  q.addRecording = (fileName, bytes) => {
    const stem = fileName.replace(/^.*[\\/]/, '').replace(/\.[^.]*$/, '').replace(/[^A-Za-z0-9_-]/g, '').slice(0, 8)
      .toLowerCase() || 'playback';
    const taken = new Set(q.recordings().map((name) => name.toLowerCase()));
    let name = stem + '.qfr';
    for (let n = 1; taken.has(name.toLowerCase()); ++n) name = stem.slice(0, 8 - String(n).length - 1) + '~' + n + '.qfr';
    try {
      FS.writeFile(SAVE + '/' + name, bytes);
    } catch (e) {
      return null;
    }
    changed(SAVE + '/' + name);
    syncWhenChanged();
    return name;
  };

  // ---- a recording in a link ------------------------------------------------

  // A recording's address: the page's own, then "#play=" and the whole file
  // in base64url (RFC 4648, section 5) without padding.
  const base64url = (bytes) => {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  };

  // Strictly: the alphabet alone, a length whole bytes can have, and no
  // stray bits in the last character (the one text for its bytes); null for
  // anything else.
  const fromBase64url = (text) => {
    if (!/^[A-Za-z0-9_-]+$/.test(text) || text.length % 4 === 1) return null;
    let binary;
    try {
      binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    } catch (e) {
      return null;
    }
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    return base64url(bytes) === text ? bytes : null;
  };
  q.base64url = base64url;
  q.fromBase64url = fromBase64url;

  q.linkFor = (bytes) => location.href.replace(/#.*$/, '') + LINK_MARK + base64url(bytes);

  // The recording of the page's own address, kept in memory (the file the
  // program plays goes with the playback) until the player keeps it or
  // leaves.
  const link = { bytes: null, started: false, note: '' };

  // The addresses that play a recording at once: "#play=" and the
  // recording itself, and those another script of the page adds ("#run=",
  // board.js). Each reader gives { bytes } for what its address carries
  // (bytes null when it does not decode), or null when it has nothing to
  // play and has told the player why.
  q.linkReaders = [{
    mark: LINK_MARK,
    note: 'This recording comes from a link: it is not among yours unless you keep it (Alt+K).',
    read: async (text) => ({ bytes: fromBase64url(text) }),
  }];
  const linkReader = () => q.linkReaders.find((reader) => location.hash.startsWith(reader.mark));

  // A reader that fails plays nothing: the program starts all the same.
  const readLink = async () => {
    const reader = linkReader();
    if (!reader) return null;
    link.note = reader.note;
    return reader.read(location.hash.slice(reader.mark.length)).catch(() => null);
  };

  // Before the program starts: a leftover of a tab closed during a linked
  // playback goes; a link's recording is put where the program plays it
  // first. A link that does not decode puts nothing there, and the game
  // says "Invalid Playback File" as for any file it cannot play.
  const takeLinkedRecording = (linked) => {
    try {
      FS.unlink(SAVE + '/' + LINKED);
    } catch (e) { /* none */ }
    if (!linked) return;
    Module.arguments.push(LINKED);
    const bytes = linked.bytes;
    if (!bytes) return;
    try {
      FS.writeFile(SAVE + '/' + LINKED, bytes);
      link.bytes = bytes;
    } catch (e) { /* a storage that keeps nothing: the game cannot open it */ }
  };

  // Once the program plays it, the player may keep it; once it is over,
  // the address no longer plays it on a reload.
  const linkedPlayback = (activity) => {
    if (!link.bytes) return;
    if (activity === 'playback' && !link.started) {
      link.started = true;
      element('keep').hidden = false;
      note(link.note);
    } else if (activity === 'menus' && link.started && linkReader()) {
      history.replaceState(null, '', location.href.replace(/#.*$/, ''));
    }
  };

  const keepLinked = () => {
    if (!link.bytes || element('keep').hidden) return;
    const name = q.addRecording('shared.qfr', link.bytes);
    if (!name) {
      note('The recording could not be kept: the browser refused its storage.');
      return;
    }
    element('keep').hidden = true;
    note(name + ' is now among your recordings: choose (P)layback in the menu to watch it again.');
  };

  // Copies a recording's address; where the browser allows no copying, the
  // address is shown to be copied by hand.
  const copyText = async (text) => {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (e) {
      const field = document.createElement('textarea');
      field.value = text;
      document.body.appendChild(field);
      field.select();
      let copied = false;
      try {
        copied = document.execCommand('copy');
      } catch (e2) { /* not allowed either */ }
      field.remove();
      return copied;
    }
  };

  const copyLink = async (name) => {
    const bytes = q.readFile(name);
    if (!bytes) {
      note(name + ' is no longer among your recordings.');
      return;
    }
    const address = q.linkFor(bytes);
    if (await copyText(address)) {
      note('The link to ' + name + ' is copied: it plays the recording in any browser, without storing it there.');
      return;
    }
    note('Copy this link to ' + name + ': ');
    const field = document.createElement('input');
    field.readOnly = true;
    field.value = address;
    element('note').appendChild(field);
    field.focus({ preventScroll: true });
    field.select();
  };

  // A game's recording just saved under a name: its link is one key away.
  const lastSaved = { name: null };
  const saved = (name) => {
    lastSaved.name = name;
    const share = element('share');
    share.hidden = false;
    share.title = 'Copy an address that plays ' + name + ' in any browser';
    note(name + ' is saved among your recordings; Copy link (Alt+L) gives an address that plays it anywhere.');
  };

  // ---- the page around the game -------------------------------------------

  const focusGame = () => element('screen').focus({ preventScroll: true });
  q.focusGame = focusGame;

  // A command given with the mouse (or a file dialog, or a drop) gives the
  // keys back to the game at once; a button pressed from the keyboard
  // leaves the focus where the player is, and so does a command that shows
  // the player something to copy.
  const command = (run) => async (event) => {
    await run(event);
    if (!(event.type === 'click' && event.detail === 0) && !element('note').contains(document.activeElement)) focusGame();
  };

  // Files opened or dropped: recordings are kept, anything else is refused.
  const openRecordings = async (files) => {
    const added = [], refused = [];
    let failed = false;
    for (const file of files) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (!q.isPlayback(bytes)) {
        refused.push(file.name);
        continue;
      }
      const name = q.addRecording(file.name, bytes);
      if (name) added.push(name);
      else failed = true;
    }
    const are = (names) => names.join(', ') + (names.length > 1 ? ' are' : ' is');
    const notes = [];
    if (added.length) notes.push(are(added) + ' now among your recordings: choose (P)layback in the menu to watch it.');
    if (refused.length === 1) notes.push(refused[0] + ' is not a Quarryfall recording: it is not kept.');
    if (refused.length > 1) notes.push(refused.join(', ') + ' are not Quarryfall recordings: they are not kept.');
    if (failed) notes.push('The recording could not be kept: the browser refused its storage.');
    if (notes.length) note(notes.join(' '));
  };

  const download = (name) => {
    const url = URL.createObjectURL(new Blob([q.readFile(name)], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  };

  // The recordings list: open until play resumes (a key the game takes, a
  // click on the picture, Esc), and drawn again whenever the recordings
  // change while it is open. Deleting asks first, in the list itself.
  const list = { confirming: null, shown: '' };

  const closeList = () => {
    element('saved').hidden = true;
    list.confirming = null;
  };

  const listButton = (text, name, action, run) => {
    const button = document.createElement('button');
    button.textContent = text;
    button.dataset.name = name;
    button.dataset.action = action;
    button.addEventListener('click', command(run));
    return button;
  };

  const deleteRecording = (name) => {
    list.confirming = null;
    try {
      FS.unlink(SAVE + '/' + name);
      note(name + ' is deleted.');
    } catch (e) {
      note(name + ' could not be deleted: the browser\u2019s storage is read-only.');
    }
    syncWhenChanged();
    drawList();
  };

  // Commands another script of the page adds to each recording (board.js:
  // send it to the board), each shown when it says so.
  q.recordingCommands = [];

  const recordingRow = (name) => {
    const row = document.createElement('div');
    row.className = 'recording';
    const label = document.createElement('span');
    label.textContent = list.confirming === name ? 'Delete ' + name + '?' : name;
    row.appendChild(label);
    if (list.confirming === name) {
      row.appendChild(listButton('Delete', name, 'confirm', () => deleteRecording(name)));
      row.appendChild(listButton('Keep', name, 'keep', () => { list.confirming = null; drawList(); }));
    } else {
      row.appendChild(listButton('Download', name, 'download', () => download(name)));
      row.appendChild(listButton('Copy link', name, 'link', () => copyLink(name)));
      for (const more of q.recordingCommands)
        if (more.shown()) row.appendChild(listButton(more.text, name, more.action, () => more.run(name)));
      row.appendChild(listButton('Delete\u2026', name, 'delete', () => { list.confirming = name; drawList(); }));
    }
    return row;
  };

  // Draws the list again; the control that had the focus keeps it (the
  // "Keep" of a question, which is the safe answer, takes it).
  const drawList = () => {
    const box = element('saved');
    const focused = box.contains(document.activeElement) ? document.activeElement.dataset : null;
    const names = q.recordings();
    box.textContent = '';
    const help = document.createElement('div');
    help.className = 'help';
    help.textContent = 'Tab moves, Enter chooses, Esc goes back to the game.';
    box.appendChild(help);
    if (!names.length) box.appendChild(document.createTextNode('No recordings saved yet.'));
    for (const name of names) box.appendChild(recordingRow(name));
    list.shown = names.join('/');
    if (!focused) return;
    const wanted = list.confirming ? [list.confirming, 'keep'] : [focused.name, focused.action];
    const again = listControls().find((b) => b.dataset.name === wanted[0] && b.dataset.action === wanted[1]);
    (again || listControls()[0] || box).focus({ preventScroll: true });
  };

  // The player's files changed: an open list shows the recordings as they
  // are now (a game's recording, written event by event, changes none).
  let listCheck = 0;
  const recordingsChanged = () => {
    if (element('saved').hidden || listCheck) return;
    listCheck = setTimeout(() => {
      listCheck = 0;
      if (!element('saved').hidden && q.recordings().join('/') !== list.shown) drawList();
    }, 100);
  };

  const listRecordings = (event) => {
    if (!element('saved').hidden) {
      closeList();
      return;
    }
    list.confirming = null;
    element('saved').hidden = false;
    drawList();
    if (event.detail === 0) enterList();
  };

  // The controls of the list, for the keyboard.
  const listControls = () => [...element('saved').querySelectorAll('button')];
  const enterList = () => {
    const [first] = listControls();
    (first || element('saved')).focus({ preventScroll: true });
  };

  // Tab and Shift+Tab go round the list's controls, never out of it.
  const tabInList = (event) => {
    const controls = listControls();
    if (!controls.length) return;
    const at = controls.indexOf(document.activeElement);
    const next = (at + (event.shiftKey ? -1 : 1) + controls.length) % controls.length;
    controls[next].focus({ preventScroll: true });
  };

  // The page's commands from the keyboard: Alt and a letter, which the game
  // never reads (Alt with a key is always the browser's there).
  const PAGE_KEYS = {
    KeyO: () => element('open').click(),
    KeyR: () => element('list').click(),
    KeyK: () => element('keep').click(),
    KeyL: () => element('share').click(),
  };
  q.pageKeys = PAGE_KEYS;
  const pageCommand = (event) =>
    event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey ? PAGE_KEYS[event.code] : undefined;

  q.recordingsChanged = recordingsChanged;

  // A key the game took: play goes on, so the list gives way.
  q.gameKey = closeList;

  // Every key goes to the game, wherever the focus is (the game's own
  // listener, on the window, comes after this one), except the page's
  // commands, the keys of the recordings list while the player is in it,
  // and every key once the program has ended.
  const isFullscreenKey = (event) => event.key === 'F11' || (event.key === 'Enter' && event.altKey && !event.ctrlKey);
  const pageHasKeys = () => q.exitStatus !== null || element('saved').contains(document.activeElement) ||
    element('note').contains(document.activeElement);
  const sortKey = (event) => {
    q.firstKey();
    if (isFullscreenKey(event)) {
      event.preventDefault();
      event.stopPropagation();
      if (!event.repeat) q.toggleFullscreen();
      return;
    }
    const run = q.exitStatus === null && pageCommand(event);
    if (run) {
      event.preventDefault();
      event.stopPropagation();
      if (!event.repeat) run();
      return;
    }
    if (pageHasKeys()) {
      event.stopPropagation();
      if (event.key === 'Escape' && element('note').contains(document.activeElement)) {
        event.preventDefault();
        focusGame();
      } else if (event.key === 'Escape' && !element('saved').hidden) {
        event.preventDefault();
        closeList();
        focusGame();
      } else if (event.key === 'Tab' && !element('saved').hidden) {
        event.preventDefault();
        tabInList(event);
      }
      return;
    }
    // The phone's keyboard's field (touch.js) keeps the focus while it is up.
    if (document.activeElement !== element('screen') && document.activeElement !== element('typing')) focusGame();
  };

  const wirePage = () => {
    window.addEventListener('keydown', sortKey, true);
    document.addEventListener('visibilitychange', pauseWhileHidden);
    watchPads();
    window.addEventListener('beforeunload', askBeforeLeavingAGame);
    new ResizeObserver(fitPicture).observe(element('stage'));
    fitPicture();
    element('fullscreen').addEventListener('click', command(() => q.toggleFullscreen()));
    element('open').addEventListener('click', () => element('file').click());
    element('file').addEventListener('change', command(async (event) => {
      const files = [...event.target.files];
      event.target.value = '';
      await openRecordings(files);
    }));
    element('file').addEventListener('cancel', focusGame);
    element('list').addEventListener('click', command(listRecordings));
    element('keep').addEventListener('click', command(keepLinked));
    element('share').addEventListener('click', command(async () => {
      if (lastSaved.name && !element('share').hidden) await copyLink(lastSaved.name);
    }));
    // A link pasted into this tab is opened as a new page (which asks first
    // in a game).
    window.addEventListener('hashchange', () => { if (linkReader()) location.reload(); });
    element('again').addEventListener('click', async () => {
      await q.synced();
      location.reload();
    });
    // A click on the picture is a return to the game.
    element('screen').addEventListener('pointerdown', () => { closeList(); focusGame(); });
    window.addEventListener('dragover', (event) => event.preventDefault());
    window.addEventListener('drop', command(async (event) => {
      event.preventDefault();
      await openRecordings([...event.dataTransfer.files]);
    }));
    focusGame();
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wirePage);
  else wirePage();

  // ---- one build: the script and its program -------------------------------

  // The stamp of the build this script belongs to, filled in when the site
  // is sealed (tools/seal-web-site.py), which puts the same stamp into the
  // program as a section of its own. A server half-way through an update
  // can hand a first visit the new script and the old program (or the old
  // script and the new program), which must never run together.
  const BUILD_STAMP = 'quarryfall-build:unstamped';
  const PROGRAM = 'quarryfall.wasm';
  const RELOADED = 'quarryfall-reloaded-for';

  const stampOf = (program) => {
    const [section] = WebAssembly.Module.customSections(program, 'quarryfall-build');
    return 'quarryfall-build:' + (section ? new TextDecoder().decode(section) : 'unstamped');
  };

  const compileProgram = async () => {
    const response = await fetch(PROGRAM, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(PROGRAM + ': ' + response.status);
    try {
      return await WebAssembly.compileStreaming(response.clone());
    } catch (e) {
      // A server that does not give it as application/wasm.
      return WebAssembly.compile(await response.arrayBuffer());
    }
  };

  // The page stays, saying why the game does not start.
  const cannotStart = (text) => {
    element('ended').querySelector('p').textContent = text;
    element('again').textContent = 'Reload';
    element('ended').hidden = false;
  };

  // A program of another build, or none, reloads the page once (the server
  // may have finished its update since); then the page says so, and the
  // player's next reload tries again the same way.
  const programRefused = (error, otherBuild) => {
    console.warn('Quarryfall: the program cannot start with this page:', error);
    let reloaded = true;
    try {
      reloaded = sessionStorage.getItem(RELOADED) === BUILD_STAMP;
      if (reloaded) sessionStorage.removeItem(RELOADED);
      else sessionStorage.setItem(RELOADED, BUILD_STAMP);
    } catch (e) { /* no storage for the tab: no reload either, so never a loop */ }
    if (!reloaded) location.reload();
    else if (otherBuild) cannotStart('Quarryfall\u2019s site is being updated: this page and its program are of two versions. Reload the page in a minute.');
    else cannotStart('Quarryfall could not load its program (' + error.message + '). Check the connection and reload the page.');
  };

  Module.instantiateWasm = (imports, receive) => {
    compileProgram().then((program) => {
      if (stampOf(program) !== BUILD_STAMP) {
        programRefused(new Error(stampOf(program) + ', the page ' + BUILD_STAMP), true);
        return;
      }
      WebAssembly.instantiate(program, imports).then((instance) => {
        try {
          sessionStorage.removeItem(RELOADED);
        } catch (e) { /* nothing to forget */ }
        receive(instance, program);
      }, (error) => programRefused(error, false));
    }, (error) => programRefused(error, false));
    return {};
  };

  Module.arguments = [];
  Module.locateFile = (path) => path;
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.warn(text);
  Module.preRun = [() => {
    addRunDependency('quarryfall-files');
    FS.mkdir(GAME);
    FS.mkdir(SAVE);
    Promise.all([loadArchive(), loadSaves(), readLink()]).then(([, , linked]) => {
      takeLinkedRecording(linked);
      watchSaves();
      removeRunDependency('quarryfall-files');
    });
  }];
})();
