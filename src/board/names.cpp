/*
 * Checks and normalises what a poster sends: display names, their case-folded keys, player keys
 * and SHA-256 hex digests, the digests made with OpenSSL's EVP interface.
 */
#include "board/names.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

constexpr std::size_t MIN_KEY_CHARACTERS = 22;
constexpr std::size_t MAX_KEY_CHARACTERS = 128;

bool is_printable(char c) { return c >= 0x20 && c <= 0x7E; }

bool is_key_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::optional<std::string> board_name(std::string_view given) {
    const std::size_t first = given.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    // find_last_not_of cannot be npos once a non-space was found, so the view runs from the first
    // to the last non-space: "  Ann  " gives "Ann", and all spaces give nothing.
    const std::string_view name = given.substr(first, given.find_last_not_of(' ') - first + 1);
    if (name.size() > MAX_NAME_CHARACTERS || !std::all_of(name.begin(), name.end(), is_printable)) return std::nullopt;
    return std::string(name);
}

std::string name_key(std::string_view name) {
    std::string key(name);
    // Only ASCII a to z change and every other byte stays: "Ann-2" becomes "ANN-2".
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

bool is_player_key(std::string_view key) {
    return key.size() >= MIN_KEY_CHARACTERS && key.size() <= MAX_KEY_CHARACTERS &&
           std::all_of(key.begin(), key.end(), is_key_character);
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Any failure in the digest, including a short length, is thrown as bad_alloc.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size())
        throw std::bad_alloc();
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        // High nibble first, so the byte 0xAB gives "ab".
        hex += HEX[byte >> 4];
        hex += HEX[byte & 15];
    }
    return hex;
}

std::string player_key_hash(std::string_view key) {
    return sha256_hex(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
}

bool same_hash(std::string_view a, std::string_view b) {
    // Only the lengths decide early; the loop then visits every byte and ORs their differences,
    // with no exit on the first mismatch.
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

bool is_sha256_hex(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), is_lower_hex);
}
