// The BIOS keyboard: key presses from the window become BIOS key codes in a
// type-ahead buffer of 15 keys. Characters come from SDL's text input, so
// the player's keyboard layout decides what a key types; the keys that type
// nothing (Enter, Esc, arrows, F-keys, ...) come from the key-down events.
#include <array>
#include <optional>

#include "backend.h"
#include "platform/idle_watch.h"

namespace platform::sdl {
namespace {

// Like the BIOS buffer: 15 keys wait. Keys beyond those stay in the
// window's queue until there is room (the BIOS dropped them).
constexpr std::size_t TYPE_AHEAD_KEYS = 15;

struct TypeAhead {
    std::array<std::uint16_t, TYPE_AHEAD_KEYS> keys{};
    std::size_t first = 0;
    std::size_t count = 0;
    // The scan code of an extended key whose 0 has been read.
    std::optional<std::uint8_t> pending_scan;
};

TypeAhead& the_type_ahead() {
    static TypeAhead buffer;
    return buffer;
}

void push_key(std::uint16_t key) {
    if (take_key_for_note()) return;
    TypeAhead& buffer = the_type_ahead();
    if (buffer.count == TYPE_AHEAD_KEYS) return;
    buffer.keys[(buffer.first + buffer.count) % TYPE_AHEAD_KEYS] = key;
    ++buffer.count;
    reset_poll_watch();
}

// Keys that type nothing but still have a BIOS code of their own.
std::optional<std::uint16_t> control_key_code(SDL_Keycode key) {
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KEY_ENTER;
        case SDLK_ESCAPE: return KEY_ESC;
        case SDLK_BACKSPACE: return KEY_BACKSPACE;
        case SDLK_TAB: return KEY_TAB;
        default: return std::nullopt;
    }
}

std::optional<std::uint8_t> extended_scan_code(SDL_Keycode key) {
    switch (key) {
        case SDLK_UP: return SCAN_UP;
        case SDLK_DOWN: return SCAN_DOWN;
        case SDLK_LEFT: return SCAN_LEFT;
        case SDLK_RIGHT: return SCAN_RIGHT;
        case SDLK_HOME: return SCAN_HOME;
        case SDLK_END: return SCAN_END;
        case SDLK_PAGEUP: return SCAN_PGUP;
        case SDLK_PAGEDOWN: return SCAN_PGDN;
        case SDLK_INSERT: return SCAN_INS;
        case SDLK_DELETE: return SCAN_DEL;
        default: break;
    }
    if (key >= SDLK_F1 && key <= SDLK_F10) return static_cast<std::uint8_t>(SCAN_F1 + (key - SDLK_F1));
    return std::nullopt;
}

// With Num Lock off the keypad is a second set of cursor keys, as on a PC.
std::optional<std::uint8_t> keypad_cursor_scan_code(SDL_Keycode key) {
    switch (key) {
        case SDLK_KP_8: return SCAN_UP;
        case SDLK_KP_2: return SCAN_DOWN;
        case SDLK_KP_4: return SCAN_LEFT;
        case SDLK_KP_6: return SCAN_RIGHT;
        case SDLK_KP_7: return SCAN_HOME;
        case SDLK_KP_1: return SCAN_END;
        case SDLK_KP_9: return SCAN_PGUP;
        case SDLK_KP_3: return SCAN_PGDN;
        case SDLK_KP_0: return SCAN_INS;
        case SDLK_KP_PERIOD: return SCAN_DEL;
        default: return std::nullopt;
    }
}

bool is_break_key(const SDL_Keysym& key) {
    if (!(key.mod & KMOD_CTRL)) return false;
    return key.sym == SDLK_PAUSE || key.scancode == SDL_SCANCODE_PAUSE || key.sym == SDLK_c;
}

}  // namespace

void handle_key_down(const SDL_KeyboardEvent& event) {
    const SDL_Keysym& key = event.keysym;
    if (is_break_key(key)) {
        if (!event.repeat) note_break();
        return;
    }
    if (const auto code = control_key_code(key.sym)) {
        push_key(*code);
        return;
    }
    std::optional<std::uint8_t> scan = extended_scan_code(key.sym);
    if (!scan && !(key.mod & KMOD_NUM)) scan = keypad_cursor_scan_code(key.sym);
    if (scan) push_key(extended_key(*scan));
}

void handle_text_input(const SDL_TextInputEvent& event) {
    // Only the printable ASCII characters exist for the game; an accented
    // letter or an IME's output has no code it would understand.
    const auto first = static_cast<unsigned char>(event.text[0]);
    if (first >= 32 && first <= 126) push_key(first);
}

void type_key_code(std::uint16_t code) {
    if (code == 0 || code == EXTENDED_KEY || code > EXTENDED_KEY + 0xFF) return;
    push_key(code);
}

bool type_ahead_holds_key() {
    const TypeAhead& buffer = the_type_ahead();
    return buffer.count > 0 || buffer.pending_scan.has_value();
}

bool type_ahead_full() { return the_type_ahead().count == TYPE_AHEAD_KEYS; }

std::uint8_t read_key_byte() {
    TypeAhead& buffer = the_type_ahead();
    if (buffer.pending_scan) {
        const std::uint8_t scan = *buffer.pending_scan;
        buffer.pending_scan.reset();
        return scan;
    }
    if (buffer.count == 0) return 0;
    const std::uint16_t key = buffer.keys[buffer.first];
    buffer.first = (buffer.first + 1) % TYPE_AHEAD_KEYS;
    --buffer.count;
    reset_poll_watch();
    if (key < EXTENDED_KEY) return static_cast<std::uint8_t>(key);
    buffer.pending_scan = static_cast<std::uint8_t>(key - EXTENDED_KEY);
    return 0;
}

}  // namespace platform::sdl
