/*
 * Checks the Settings record and the options.cfg file. Covered are the defaults, the byte encoding
 * and its exact reverse, repair_settings, and the file written by write_settings_file and read by
 * load_settings. Loading a missing or short file gives the defaults and leaves the file untouched.
 * Action keys are checked slot by slot as they load: a code no key press gives, or one of the
 * game's own keys, takes that slot's default, and capitals are lowered.
 */
#include "shell/settings_file.h"

#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "support/temp_cwd.h"

namespace {

Settings defaults() {
    Settings s;
    set_default_settings(s);
    return s;
}

TEST(Settings, DefaultsAreTheFirstRunGame) {
    const Settings s = defaults();
    EXPECT_EQ(s.field_width, 10);
    EXPECT_EQ(s.field_height, 20);
    EXPECT_EQ(s.start_level, 1);
    EXPECT_EQ(s.show_preview, 1);
    EXPECT_EQ(s.colour_mode, 1);
    EXPECT_EQ(s.bombs, 1);
    EXPECT_EQ(s.recording, 1);
    EXPECT_EQ(s.bouncing, 0);
    EXPECT_EQ(s.starting_rows, 0);
    // The default action keys are the codes key_name calls L. Arrow, R. Arrow, Down Arrow, Up
    // Arrow and SpaceBar.
    EXPECT_EQ(s.keys, (std::array<KeyCode, 5>{0x14B, 0x14D, 0x150, 0x148, 0x20}));
    for (int shape = 0; shape < SHAPE_COUNT; ++shape)
        EXPECT_EQ(s.shape_enabled[shape], shape == 15 || shape == 18 ? 0 : 1) << shape;
}

TEST(Settings, RecordIsFortyFiveLittleEndianWordsInOrder) {
    const SettingsBytes bytes = encode_settings(defaults());
    const std::uint8_t head[] = {10, 0, 20, 0,    1, 0,    1, 0,    0, 0,    0, 0,    1, 0, 1,
                                 0,  1, 0,  0x4B, 1, 0x4D, 1, 0x50, 1, 0x48, 1, 0x20, 0, 1, 0};
    for (std::size_t i = 0; i < sizeof head; ++i) EXPECT_EQ(bytes[i], head[i]) << i;
    // Shape flags start at byte 28, two bytes each, so shape 15 sits at byte 58 and shape 18 at
    // byte 64.
    EXPECT_EQ(bytes[28 + 2 * 15], 0);
    EXPECT_EQ(bytes[28 + 2 * 18], 0);
    // Byte 88 is the low byte of shape 30's flag, 28 + 2 × 30.
    EXPECT_EQ(bytes[88], 1);
}

TEST(Settings, EveryByteSurvivesARoundTripIncludingFlagHighBytes) {
    SettingsBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // The values include some repair_settings would reject, so decoding must store every byte
    // exactly and repair nothing.
    EXPECT_EQ(encode_settings(decode_settings(bytes)), bytes);
}

TEST(Settings, ValuesTheGameCannotUseFallBackToTheirDefaults) {
    Settings s = defaults();
    s.field_width = 0;
    s.field_height = 300;
    s.start_level = 10;
    s.starting_rows = -1;
    s.bombs = 2;
    s.keys[0] = 'z';
    s.shape_enabled[20] = 0x0100;
    // Out-of-range fields go back to their defaults, while 'z' as a key and a flag with only its
    // high byte set are kept.
    repair_settings(s);
    Settings expected = defaults();
    expected.keys[0] = 'z';
    expected.shape_enabled[20] = 0x0100;
    EXPECT_EQ(s, expected);
}

class SettingsFile : public InTempDir {};

TEST_F(SettingsFile, SavedRecordLoadsBackByteForByte) {
    Settings s = defaults();
    s.field_width = 7;
    s.keys[3] = 'r';
    s.shape_enabled[7] = 0x0300;  // a flag whose high byte another program set
    ASSERT_TRUE(write_settings_file(s));
    const std::vector<std::uint8_t> file = read_file("options.cfg");
    const SettingsBytes expected = encode_settings(s);
    EXPECT_EQ(file, std::vector<std::uint8_t>(expected.begin(), expected.end()));
    Settings loaded;
    load_settings(loaded);
    EXPECT_EQ(loaded, s);
    // A successful write leaves no options.cfg.new behind.
    EXPECT_FALSE(std::filesystem::exists("options.cfg.new"));
}

TEST_F(SettingsFile, MissingOrShortFilesGiveTheDefaults) {
    Settings loaded;
    loaded.field_width = 3;
    load_settings(loaded);
    EXPECT_EQ(loaded, defaults());
    // Forty bytes is shorter than the record of 45 two-byte words, so the load falls back to the
    // defaults.
    write_file("options.cfg", std::vector<std::uint8_t>(40, 0x11));
    load_settings(loaded);
    EXPECT_EQ(loaded, defaults());
    EXPECT_EQ(read_file("options.cfg").size(), 40u);  // the damaged file is left as it was
}

TEST_F(SettingsFile, ActionKeysNoKeyPressGivesTakeTheirDefaultsAndLettersAreLowered) {
    using Keys = std::array<KeyCode, ACTION_KEY_COUNT>;
    const Keys standard = defaults().keys;
    // In "one bad key", 0x100 in slot 1 takes that slot's default and 'W' loads as 'w', while the
    // other keys load as stored.
    const struct {
        const char* what;
        Keys stored, loaded;
    } cases[] = {
        {"all zero", {0, 0, 0, 0, 0}, standard},
        {"scan codes 0 and past 127, codes from 0x200", {0x100, 0x180, 0x1FF, 0x200, 0xFFFF}, standard},
        {"characters past 127 and the game's own keys", {0x80, 0xFF, 'q', 'p', 0x1B}, standard},
        {"upper-case letters, two of them the game's own",
         {'A', 'Z', 'Q', 'P', 'k'},
         {'a', 'z', standard[2], standard[3], 'k'}},
        {"every key a press can give, two actions sharing one",
         {0x7F, 0x101, 0x17F, 0x0D, 0x0D},
         {0x7F, 0x101, 0x17F, 0x0D, 0x0D}},
        {"one bad key among good ones", {0x14D, 0x100, 'W', 0x148, 0x20}, {0x14D, standard[1], 'w', 0x148, 0x20}},
    };
    for (const auto& c : cases) {
        Settings stored = defaults();
        // The keys go through encode_settings and the file, so load_settings checks exactly these
        // values.
        stored.keys = c.stored;
        const SettingsBytes bytes = encode_settings(stored);
        write_file("options.cfg", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        Settings loaded;
        load_settings(loaded);
        Settings expected = defaults();
        expected.keys = c.loaded;
        EXPECT_EQ(loaded, expected) << c.what;
    }
}

}  // namespace
