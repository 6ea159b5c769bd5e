// The names of the keys that type nothing, and the type-ahead buffer.
#include "bios_keyboard.h"

#include <charconv>

#include "platform.h"

namespace platform {
namespace {

// Pairs one BIOS key with its key-script name and its browser name; both lookups scan NAMED_KEYS
// in order.
struct NamedKey {
    std::string_view script_name;
    std::string_view browser_name;
    BiosKey key;
};

// A keypad with Num Lock off names its keys as the cursor keys, so the
// browser gives them here too, as the PC's second set of cursor keys.
constexpr NamedKey NAMED_KEYS[] = {
    {"enter", "Enter", {KEY_ENTER, 0}},
    {"esc", "Escape", {KEY_ESC, 0}},
    {"tab", "Tab", {KEY_TAB, 0}},
    {"backspace", "Backspace", {KEY_BACKSPACE, 0}},
    {"space", " ", {KEY_SPACE, 0}},
    {"up", "ArrowUp", {0, SCAN_UP}},
    {"down", "ArrowDown", {0, SCAN_DOWN}},
    {"left", "ArrowLeft", {0, SCAN_LEFT}},
    {"right", "ArrowRight", {0, SCAN_RIGHT}},
    {"home", "Home", {0, SCAN_HOME}},
    {"end", "End", {0, SCAN_END}},
    {"pgup", "PageUp", {0, SCAN_PGUP}},
    {"pgdn", "PageDown", {0, SCAN_PGDN}},
    {"ins", "Insert", {0, SCAN_INS}},
    {"del", "Delete", {0, SCAN_DEL}},
};

// Printable ASCII only, 32 to 126; a control character has to come through a name.
bool is_printable(char c) { return c >= 32 && c <= 126; }

// F1 .. F10 after the given letter ('f' in a script, 'F' in a browser).
std::optional<BiosKey> function_key(std::string_view name, char letter) {
    unsigned number = 0;
    if (name.size() < 2 || name[0] != letter) return std::nullopt;
    // Every character after the letter must be a digit: "f1x" stops early and fails, and "F11"
    // parses but is over 10.
    const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
    if (error != std::errc{} || end != name.data() + name.size() || number < 1 || number > 10) return std::nullopt;
    return BiosKey{0, static_cast<std::uint8_t>(SCAN_F1 + number - 1)};
}

}  // namespace

// A single printable character is taken before the table, so the one-letter name "f" is the letter
// f, not a function key.
std::optional<BiosKey> bios_key_for_script_name(std::string_view name) {
    if (name.size() == 1 && is_printable(name[0])) return BiosKey{static_cast<std::uint8_t>(name[0]), 0};
    for (const NamedKey& named : NAMED_KEYS)
        if (named.script_name == name) return named.key;
    return function_key(name, 'f');
}

// Case matters: "enter" is no browser name, and "f10" fails here because the letter must be 'F'.
std::optional<BiosKey> bios_key_for_browser_key(std::string_view key) {
    if (key.size() == 1 && is_printable(key[0])) return BiosKey{static_cast<std::uint8_t>(key[0]), 0};
    for (const NamedKey& named : NAMED_KEYS)
        if (named.browser_name == key) return named.key;
    return function_key(key, 'F');
}

// Below EXTENDED_KEY the code is the character; EXTENDED_KEY + 0x48 gives scan 0x48; EXTENDED_KEY
// alone, scan 0, is refused.
std::optional<BiosKey> bios_key_for_code(std::uint16_t code) {
    if (code == 0 || code == EXTENDED_KEY || code > EXTENDED_KEY + 0xFF) return std::nullopt;
    if (code < EXTENDED_KEY) return BiosKey{static_cast<std::uint8_t>(code), 0};
    return BiosKey{0, static_cast<std::uint8_t>(code - EXTENDED_KEY)};
}

// A ring: the new key goes count slots after first, wrapping at 15; first 14 and count 3 write
// slot 2.
bool type_ahead_push(TypeAhead& buffer, BiosKey key) {
    if (buffer.count == TYPE_AHEAD_KEYS) return false;
    buffer.keys[(buffer.first + buffer.count) % TYPE_AHEAD_KEYS] = key;
    ++buffer.count;
    return true;
}

bool type_ahead_holds_key(const TypeAhead& buffer) { return buffer.count > 0 || buffer.pending_scan.has_value(); }

// An extended key takes two calls: the first returns 0 and parks the scan, the second returns it
// ahead of any queued key.
std::uint8_t type_ahead_take_byte(TypeAhead& buffer) {
    if (buffer.pending_scan) {
        const std::uint8_t scan = *buffer.pending_scan;
        buffer.pending_scan.reset();
        return scan;
    }
    // An empty buffer also gives 0; only type_ahead_holds_key tells this apart from an extended
    // key's first byte.
    if (buffer.count == 0) return 0;
    const BiosKey key = buffer.keys[buffer.first];
    buffer.first = (buffer.first + 1) % TYPE_AHEAD_KEYS;
    --buffer.count;
    if (key.character == 0) buffer.pending_scan = key.scan;
    return key.character;
}

}  // namespace platform
