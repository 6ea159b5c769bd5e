// The files of DOS are little-endian: the game reads and writes every record
// in them field by field through these, never by laying a struct over bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

inline std::uint16_t get_le16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t get_le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return get_le16(bytes, at) | static_cast<std::uint32_t>(get_le16(bytes, at + 2)) << 16;
}

inline void put_le16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_le32(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    put_le16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
    put_le16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace platform
