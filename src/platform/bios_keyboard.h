// The BIOS keyboard as every back-end fills it: the keys that type no
// character but have a BIOS code, by the names a key script and a browser
// give them, and the type-ahead buffer of 15 keys from which the BIOS read
// delivers an extended key as 0 and then its scan code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// A key as the BIOS holds it: an ordinary key is its character; an extended
// key has character 0 and its scan code.
struct BiosKey {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
};

// A key script's name of a key ("enter", "up", "f10"), or a single printable
// character.
std::optional<BiosKey> bios_key_for_script_name(std::string_view name);

// A browser's name of a key (KeyboardEvent.key: "Enter", "ArrowUp", "F10"),
// or the printable character the player's layout typed ("a", "A", "#").
// Keys the game never hears of (Shift, "F11", "Dead", "é") have none.
std::optional<BiosKey> bios_key_for_browser_key(std::string_view key);

// A key code as the settings keep it (a character, or 0x100 plus the scan
// code of an extended key); none for a code no key gives (0, or beyond a
// byte of scan code).
std::optional<BiosKey> bios_key_for_code(std::uint16_t code);

// Like the BIOS buffer: 15 keys wait, the 16th is dropped (the BIOS beeped).
constexpr std::size_t TYPE_AHEAD_KEYS = 15;

struct TypeAhead {
    std::array<BiosKey, TYPE_AHEAD_KEYS> keys{};
    std::size_t first = 0;
    std::size_t count = 0;
    // The scan code of an extended key whose 0 has been read.
    std::optional<std::uint8_t> pending_scan;
};

// False when the buffer is full and the key is dropped.
bool type_ahead_push(TypeAhead& buffer, BiosKey key);
// A key (or the scan code of an extended key read halfway) is waiting.
bool type_ahead_holds_key(const TypeAhead& buffer);
// The next byte as the BIOS read delivers it; 0 when nothing waits.
std::uint8_t type_ahead_take_byte(TypeAhead& buffer);

}  // namespace platform
