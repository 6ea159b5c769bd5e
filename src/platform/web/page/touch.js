// The page on a phone or a tablet, built into quarryfall.js after page.js:
// the game's own touch controls beside the picture (never over it), the
// gestures on the picture, the layout around it, and the phone's keyboard
// when the game asks for a name. The controls type keys through the program
// (touch.cpp) exactly as a pad does, so the game, its recordings and its
// type-ahead know no touch from a key.
'use strict';

(function () {
  const q = Module.quarryfall;
  const element = (id) => document.getElementById(id);

  // The controls by the numbers touch.cpp gives them.
  const CONTROL = { left: 0, right: 1, up: 2, down: 3, oneDown: 4, pause: 5, view: 6, esc: 7, enter: 8 };

  // The buttons of each set, by side: [control or letter, label, name]. A
  // control is held (and may repeat); a letter is typed once, as its key.
  const GAME_LEFT = [
    [['pause', 'p', 'Pause (p)'], ['view', 'r', 'Turn the view (r)'], ['esc', 'Esc', 'Quit (Esc)']],
    [['left', '\u25c0', 'Left'], ['right', '\u25b6', 'Right']],
  ];
  const GAME_RIGHT = [
    [['keyboard', '\u2328', 'The phone\u2019s keyboard']],
    [['up', '\u21bb', 'Rotate']],
    [['down', '\u2913', 'Drop'], ['oneDown', '\u2193' + '1', 'One down']],
  ];
  const MENU_LEFT = [
    [['up', '\u25b2', 'Up']],
    [['left', '\u25c0', 'Left'], ['right', '\u25b6', 'Right']],
    [['down', '\u25bc', 'Down']],
  ];
  // The main menu's letters; the phone's keyboard has the rest.
  const MENU_RIGHT = [
    [['enter', 'Enter', 'Enter'], ['esc', 'Esc', 'Esc']],
    [...'pdeohsq'].map((letter) => ['key:' + letter, letter.toUpperCase(), 'The key ' + letter]),
    [['keyboard', '\u2328', 'The phone\u2019s keyboard']],
  ];

  // The page around the picture in touch mode: portrait, the picture at the
  // whole width on top and the controls below; landscape, the picture at
  // the whole height in the middle and the controls at its sides. The stage
  // has its size here; the page's scaling puts the 4:3 picture in it with
  // every game pixel the same block.
  const STYLE = `
    #touch-left, #touch-right { display: none; }
    #typing { position: fixed; left: 0; bottom: 0; width: 1px; height: 1px; opacity: 0; border: 0; padding: 0;
              font-size: 16px; pointer-events: none; }
    html.touch body {
      display: grid; box-sizing: border-box; touch-action: none; user-select: none; -webkit-user-select: none;
      -webkit-touch-callout: none; -webkit-tap-highlight-color: transparent;
      padding: env(safe-area-inset-top, 0px) env(safe-area-inset-right, 0px) env(safe-area-inset-bottom, 0px)
               env(safe-area-inset-left, 0px);
      --safe-w: calc(100vw - env(safe-area-inset-left, 0px) - env(safe-area-inset-right, 0px));
      --safe-h: calc(100dvh - env(safe-area-inset-top, 0px) - env(safe-area-inset-bottom, 0px));
    }
    html.touch #saved { touch-action: pan-y; }
    html.touch kbd { display: none; }
    html.touch #bar { grid-area: bar; flex-wrap: wrap; }
    html.touch #bar button { min-height: 40px; }
    html.touch #note { flex-basis: 100%; font-size: 12px; max-height: 4.5em; overflow-y: auto; touch-action: pan-y; }
    html.touch #note:empty { display: none; }
    html.touch #stage { grid-area: stage; flex: none; }
    html.touch #touch-left, html.touch #touch-right {
      display: flex; flex-direction: column; justify-content: center; gap: 10px; padding: 8px;
      min-width: 0; min-height: 0; overflow: hidden;
    }
    html.touch #touch-left { grid-area: left; }
    html.touch #touch-right { grid-area: right; }
    .touch-set { display: flex; flex-direction: column; align-items: center; gap: 10px; }
    html:not([data-touch-set="game"]) .touch-set.game, html[data-touch-set="game"] .touch-set.menus { display: none; }
    .touch-row { display: flex; gap: 10px; justify-content: center; flex-wrap: wrap; }
    .touch-row button {
      min-width: 44px; min-height: 44px; padding: 0 8px; font: 18px sans-serif; color: #ddd; background: #1c1c1c;
      border: 1px solid #555; border-radius: 10px; touch-action: none;
    }
    .touch-row button.held { background: #3a3a3a; }
    .touch-row button[data-control="left"], .touch-row button[data-control="right"],
    .touch-row button[data-control="up"], .touch-row button[data-control="down"],
    .touch-row button[data-control="oneDown"] { min-width: 64px; min-height: 64px; font-size: 26px; }
    .touch-set.menus .touch-row button[data-control] { min-width: 56px; min-height: 56px; }
    .touch-set.menus .touch-row button[data-letter] { min-width: 44px; padding: 0; }
    @media (orientation: portrait) {
      html.touch body { grid-template-columns: minmax(0, 1fr) minmax(0, 1fr);
                        grid-template-rows: auto auto minmax(0, 1fr);
                        grid-template-areas: "bar bar" "stage stage" "left right"; }
      html.touch #stage { width: var(--safe-w); height: min(var(--safe-w) * 3 / 4, var(--safe-h) - 180px); }
      /* Within a thumb's reach of a phone held in one hand. */
      html.touch #touch-left, html.touch #touch-right { justify-content: flex-end; padding-bottom: 24px; }
    }
    @media (orientation: landscape) {
      html.touch body { grid-template-columns: minmax(0, 1fr) auto minmax(0, 1fr);
                        grid-template-rows: auto minmax(0, 1fr);
                        grid-template-areas: "bar stage right" "left stage right"; }
      html.touch #stage { height: var(--safe-h); width: min(var(--safe-h) * 4 / 3, var(--safe-w) - 240px); }
      html.touch #bar { flex-direction: column; align-items: stretch; background: none; }
      html.touch #bar button { min-height: 36px; }
      html.touch #note { flex: none; }
    }
  `;

  const ready = () => Module.calledRun && q.exitStatus === null;

  // ---- the controls -----------------------------------------------------------

  const touch = { on: false, asking: false, repeatTimer: 0, typing: null };

  const press = (name) => {
    q.firstKey();
    if (!ready()) return;
    if (name.startsWith('key:')) typeKey(name.slice(4));
    else if (name in CONTROL) {
      Module._quarryfall_touch_press(CONTROL[name], q.clockMs());
      watchRepeat();
    }
  };

  const release = (name) => {
    if (ready() && name in CONTROL) Module._quarryfall_touch_release(CONTROL[name]);
  };

  // A held control repeats on the page's clock, looked at a frame apart
  // while anything is held.
  const REPEAT_LOOK_MS = 16;
  q.touchRepeat = () => {
    if (!ready()) return -1;
    return Module._quarryfall_touch_repeat(q.clockMs());
  };
  const watchRepeat = () => {
    if (touch.repeatTimer) return;
    touch.repeatTimer = setInterval(() => {
      if (q.touchRepeat() < 0) {
        clearInterval(touch.repeatTimer);
        touch.repeatTimer = 0;
      }
    }, REPEAT_LOOK_MS);
  };

  // A key by its browser name, as the keyboard types it.
  const typeKey = (name) => {
    if (!ready()) return;
    const bytes = new TextEncoder().encode(name);
    const at = Module._malloc(bytes.length + 1);
    try {
      HEAPU8.set(bytes, at);
      Module._quarryfall_touch_key(at, bytes.length);
    } finally {
      Module._free(at);
    }
  };

  // A button is held from its touch to its let-go, wherever the finger
  // goes meanwhile.
  const holdable = (button, name) => {
    let holding = null;
    const letGo = (event) => {
      if (holding === null || event.pointerId !== holding) return;
      holding = null;
      button.classList.remove('held');
      release(name);
    };
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      if (holding !== null) return;
      holding = event.pointerId;
      try {
        button.setPointerCapture(event.pointerId);
      } catch (e) { /* a pointer the browser no longer tracks */ }
      button.classList.add('held');
      if (name === 'keyboard') toggleKeyboard();
      else press(name);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, letGo);
  };

  // (The names are taken one by one: emscripten's minifier drops a
  // destructuring of a plain variable.)
  const controlButton = (control) => {
    const name = control[0], label = control[1], title = control[2];
    const button = document.createElement('button');
    button.type = 'button';
    button.tabIndex = -1;
    button.textContent = label;
    button.title = title;
    button.setAttribute('aria-label', title);
    if (name.startsWith('key:')) button.dataset.letter = name.slice(4);
    else button.dataset.control = name;
    holdable(button, name);
    return button;
  };

  const controlSet = (kind, rows) => {
    const set = document.createElement('div');
    set.className = 'touch-set ' + kind;
    for (const row of rows) {
      const line = document.createElement('div');
      line.className = 'touch-row';
      for (const control of row) line.appendChild(controlButton(control));
      set.appendChild(line);
    }
    return set;
  };

  const buildControls = () => {
    const style = document.createElement('style');
    style.textContent = STYLE;
    document.head.appendChild(style);
    // (No destructuring in the loop's head: emscripten's minifier mangles it.)
    const sides = [['touch-left', GAME_LEFT, MENU_LEFT], ['touch-right', GAME_RIGHT, MENU_RIGHT]];
    for (const sideControls of sides) {
      const side = document.createElement('div');
      side.id = sideControls[0];
      side.appendChild(controlSet('game', sideControls[1]));
      side.appendChild(controlSet('menus', sideControls[2]));
      document.body.appendChild(side);
    }
  };

  // The set on show: a game's in a game, a paused game and a playback; the
  // menus' elsewhere, and while the game asks for text.
  const showSet = () => {
    const inGame = ['game', 'paused', 'playback'].includes(q.activity) && !touch.asking;
    document.documentElement.dataset.touchSet = inGame ? 'game' : 'menus';
  };

  // Touch mode: on a device whose pointer is a finger, or from the first
  // touch on; a desktop keeps its page as it was.
  const useTouch = () => {
    if (touch.on) return;
    touch.on = true;
    document.documentElement.classList.add('touch');
  };

  // ---- gestures on the picture ------------------------------------------------

  // A tap turns the piece, a horizontal swipe moves it a column for each
  // column's width travelled (the standard field's, 11 of the picture's 320
  // pixels), a quick downward swipe drops it. Only in a game: elsewhere the
  // picture takes no gesture.
  const COLUMN_PIXELS = 11;
  const TAP_TRAVEL_PX = 10;
  const TAP_MS = 300;
  const DROP_MS = 400;
  const gesture = { pointer: null, x: 0, y: 0, at: 0, moved: 0 };

  const tap = (name) => {
    press(name);
    release(name);
  };

  const columnWidth = () => element('screen').getBoundingClientRect().width * COLUMN_PIXELS / 320;

  const startGesture = (event) => {
    if (event.pointerType === 'mouse' || gesture.pointer !== null) return;
    event.preventDefault();
    gesture.pointer = event.pointerId;
    [gesture.x, gesture.y, gesture.at, gesture.moved] = [event.clientX, event.clientY, performance.now(), 0];
  };

  const followGesture = (event) => {
    if (event.pointerId !== gesture.pointer || q.activity !== 'game') return;
    const columns = Math.trunc((event.clientX - gesture.x) / columnWidth());
    for (; gesture.moved < columns; ++gesture.moved) tap('right');
    for (; gesture.moved > columns; --gesture.moved) tap('left');
  };

  const endGesture = (event) => {
    if (event.pointerId !== gesture.pointer) return;
    gesture.pointer = null;
    if (event.type !== 'pointerup' || q.activity !== 'game' || gesture.moved !== 0) return;
    const [dx, dy, ms] = [event.clientX - gesture.x, event.clientY - gesture.y, performance.now() - gesture.at];
    if (Math.hypot(dx, dy) < TAP_TRAVEL_PX && ms < TAP_MS) tap('up');
    else if (dy >= 2 * columnWidth() && dy > 2 * Math.abs(dx) && ms < DROP_MS) tap('down');
  };

  const watchGestures = () => {
    const screen = element('screen');
    screen.addEventListener('pointerdown', startGesture);
    screen.addEventListener('pointermove', followGesture);
    for (const type of ['pointerup', 'pointercancel']) screen.addEventListener(type, endGesture);
    // A tap on the picture while the game asks for text keeps the phone's
    // keyboard up.
    screen.addEventListener('pointerup', () => { if (touch.asking && touch.on) openKeyboard(); });
  };

  // ---- the phone's keyboard ------------------------------------------------

  // An invisible text field, focused while the game asks for text (or while
  // the keyboard button holds it open), brings up the phone's keyboard. A
  // key the browser names (a keyboard's, most phones' Enter and Backspace)
  // reaches the game through the page's keys and never the field; what the
  // field receives otherwise (a phone's characters, a deletion) is typed
  // here, and the field is emptied again.
  const KEPT = '..';

  const emptyField = () => {
    touch.typing.value = KEPT;
    touch.typing.setSelectionRange(KEPT.length, KEPT.length);
  };

  const takeFieldText = () => {
    const value = touch.typing.value;
    if (value.startsWith(KEPT)) for (const c of value.slice(KEPT.length)) typeKey(c === '\n' ? 'Enter' : c);
    else for (let n = Math.max(1, KEPT.length - value.length); n > 0; --n) typeKey('Backspace');
    emptyField();
  };

  const openKeyboard = () => {
    emptyField();
    touch.typing.focus({ preventScroll: true });
  };

  const closeKeyboard = () => {
    if (document.activeElement === touch.typing) element('screen').focus({ preventScroll: true });
  };

  const toggleKeyboard = () => {
    q.firstKey();
    if (document.activeElement === touch.typing) closeKeyboard();
    else openKeyboard();
  };

  q.textEntry = (asking) => {
    touch.asking = asking;
    showSet();
    if (!touch.on) return;
    if (asking) openKeyboard();
    else closeKeyboard();
  };

  const buildTypingField = () => {
    const field = document.createElement('input');
    field.id = 'typing';
    field.type = 'text';
    field.tabIndex = -1;
    field.autocomplete = 'off';
    field.spellcheck = false;
    field.setAttribute('autocapitalize', 'off');
    field.setAttribute('autocorrect', 'off');
    field.setAttribute('enterkeyhint', 'done');
    field.setAttribute('aria-label', 'Text for the game');
    field.addEventListener('input', (event) => { if (!event.isComposing) takeFieldText(); });
    field.addEventListener('compositionend', takeFieldText);
    document.body.appendChild(field);
    touch.typing = field;
    emptyField();
  };

  // ---- the page while playing ------------------------------------------------

  const wireTouch = () => {
    buildControls();
    buildTypingField();
    showSet();
    const activityChanged = q.activityChanged;
    q.activityChanged = (activity) => {
      activityChanged(activity);
      showSet();
    };
    if (window.matchMedia && matchMedia('(pointer: coarse)').matches) useTouch();
    window.addEventListener('pointerdown', (event) => { if (event.pointerType === 'touch') useTouch(); }, true);
    // Sound may start only on the player's gesture: a touch, as a key.
    for (const type of ['pointerdown', 'pointerup', 'touchend']) window.addEventListener(type, () => q.firstKey(), true);
    // No context menu on a long press, no selection, while in touch mode.
    document.addEventListener('contextmenu', (event) => { if (touch.on) event.preventDefault(); });
    document.addEventListener('selectstart', (event) => { if (touch.on && event.target !== touch.typing) event.preventDefault(); });
    watchGestures();
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wireTouch);
  else wireTouch();
})();
