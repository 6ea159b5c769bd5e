// The BIOS keyboard in a page: key presses in the page become BIOS codes in
// the type-ahead buffer. A key's character is the one the player's layout
// types (the browser's KeyboardEvent.key), so a name is typed as on the
// desktop. Only keys the game knows are kept from the browser; its own
// shortcuts (Ctrl+T, Ctrl+R, F12, ...) still work. Keys beyond the 15 the
// type-ahead holds wait, in order, until the game has read enough to make
// room, as they wait in the window's queue on the desktop.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>
#include <deque>

#include "backend.h"
#include "platform/idle_watch.h"

namespace platform::web {
namespace {

struct Keyboard {
    TypeAhead type_ahead;
    std::deque<BiosKey> waiting;  // typed while the type-ahead was full
    bool break_noted = false;
    std::optional<ActionKeys> action_keys;  // for the pads to type
    Activity activity = Activity::MENUS;
};

Keyboard& the_keyboard() {
    static Keyboard the_keyboard;
    return the_keyboard;
}

void make_room_for_waiting_keys() {
    Keyboard& k = the_keyboard();
    while (!k.waiting.empty() && type_ahead_push(k.type_ahead, k.waiting.front())) k.waiting.pop_front();
}

void push_key(BiosKey key) {
    Keyboard& k = the_keyboard();
    if (!k.waiting.empty() || !type_ahead_push(k.type_ahead, key)) k.waiting.push_back(key);
    reset_poll_watch();
    wake_idle_wait();
}

EM_JS(void, tell_page_activity, (int activity), { Module.quarryfall.activityChanged(activity); });
EM_JS(void, tell_page_text_entry, (int asking), { Module.quarryfall.textEntry(Boolean(asking)); });

// The page's own commands and the keys of its lists are taken out before
// this sees a key (page.js); a key taken here ends any list the page shows.
EM_JS(void, note_game_key, (), { Module.quarryfall.gameKey(); });

// Ctrl+Break (Ctrl+Pause on most keyboards): the DOS way to stop a program.
bool is_break_key(const EmscriptenKeyboardEvent& event) {
    return event.ctrlKey && (std::strcmp(event.code, "Pause") == 0 || std::strcmp(event.key, "Cancel") == 0 ||
                             std::strcmp(event.key, "Pause") == 0);
}

// Returns true when the browser must not act on the key as well.
EM_BOOL handle_key_down(int, const EmscriptenKeyboardEvent* event, void*) {
    if (is_break_key(*event)) {
        the_keyboard().break_noted = true;
        wake_idle_wait();
        return EM_TRUE;
    }
    // With Ctrl, Alt (other than AltGr, which gives Ctrl and Alt together on
    // some systems) or the Meta key the key is the browser's.
    if (event->metaKey || event->ctrlKey != event->altKey) return EM_FALSE;
    const std::optional<BiosKey> key = bios_key_for_browser_key(event->key);
    if (!key) return EM_FALSE;
    type_key(*key);
    return EM_TRUE;
}

}  // namespace

// Wherever the focus is: a button the player clicked never keeps the game's
// keys.
void listen_to_keys() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, handle_key_down);
}

bool type_ahead_holds_key() { return platform::type_ahead_holds_key(the_keyboard().type_ahead); }

std::uint8_t read_key_byte() {
    reset_poll_watch();
    const std::uint8_t byte = type_ahead_take_byte(the_keyboard().type_ahead);
    make_room_for_waiting_keys();
    return byte;
}

bool break_noted() { return the_keyboard().break_noted; }

void type_key(BiosKey key) {
    push_key(key);
    note_game_key();
}

std::optional<ActionKeys> action_keys_in_force() { return the_keyboard().action_keys; }

}  // namespace platform::web

// For the page, when its tab goes out of sight: pauses a game in play with
// the game's own 'p', typed as the player would type it (and so recorded,
// and replayed as the pause it was). It is typed only when the game has read
// every key before it, so that it reaches the game's loop and never a menu
// after a game that a waiting key ends. 1: the game is paused or pausing;
// 0: keys wait, ask again; -1: no game is in play.
extern "C" EMSCRIPTEN_KEEPALIVE int quarryfall_pause_game() {
    using namespace platform;
    web::Keyboard& k = web::the_keyboard();
    if (k.activity == Activity::GAME_PAUSED) return 1;
    if (k.activity != Activity::GAME) return -1;
    if (type_ahead_holds_key(k.type_ahead) || !k.waiting.empty()) return 0;
    web::push_key({'p', 0});
    return 1;
}

namespace platform {

void set_action_keys(std::optional<ActionKeys> keys) { web::the_keyboard().action_keys = keys; }

void note_activity(Activity activity) {
    web::the_keyboard().activity = activity;
    web::tell_page_activity(static_cast<int>(activity));
}

// A phone shows its keyboard meanwhile (touch.js); the keys it types come
// back as any others.
void note_text_entry(bool asking) { web::tell_page_text_entry(asking ? 1 : 0); }

}  // namespace platform
