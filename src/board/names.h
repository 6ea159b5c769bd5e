// Who posts: a name, as in the high-score table, and the key that owns it.
// No accounts: a name belongs to the key that first posted with it, and the
// board keeps only a hash of that key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

constexpr std::size_t MAX_NAME_CHARACTERS = 18;

// The name to show: spaces at its ends dropped, then 1 to 18 characters the
// game's font draws (printable ASCII); nothing when it is not such a name.
[[nodiscard]] std::optional<std::string> board_name(std::string_view given);

// The font draws letters as capitals: names that look the same on the
// game's screens are one name.
[[nodiscard]] std::string name_key(std::string_view name);

// A player's key: 22 to 128 characters of A-Z, a-z, 0-9, '-' and '_' (the
// page makes 32 random bytes in base64url, 43 characters). Anything else is
// no key.
[[nodiscard]] bool is_player_key(std::string_view key);

// The SHA-256 of bytes as 64 lower-case hex digits.
[[nodiscard]] std::string sha256_hex(std::span<const std::uint8_t> bytes);

// What the board keeps of a key. A key is a long random string, not a
// password a person chose, so its SHA-256 is enough to make it useless to
// whoever reads the database.
[[nodiscard]] std::string player_key_hash(std::string_view key);

// Whether two hashes are the same, in a time that does not tell how much of
// them matched.
[[nodiscard]] bool same_hash(std::string_view a, std::string_view b);

// 64 lower-case hex digits.
[[nodiscard]] bool is_sha256_hex(std::string_view text);
