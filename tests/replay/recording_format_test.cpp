/*
 * Checks the byte codes a recording uses and how they read back. It covers rows above the field
 * stored past a base, key bytes lower-cased and marked with 0x80, extended keys as the mark
 * followed by a marked scan code, and the little-endian header. It also checks which headers count
 * as playable.
 */
#include "replay/recording_format.h"

#include <gtest/gtest.h>

#include "engine/settings.h"

namespace {

TEST(RecordingFormat, RowsEncodeNegativeRowsAboveTheBase) {
    struct Case {
        int row;
        std::uint8_t byte;
    };
    // Rows 0 to 24 are stored as themselves. A negative row is stored as 40 minus the row, so -1
    // gives 41 and -29 gives 69.
    const Case cases[] = {{0, 0}, {1, 1}, {24, 24}, {-1, 41}, {-2, 42}, {-29, 69}};
    for (const Case& c : cases) {
        EXPECT_EQ(encode_row(c.row), c.byte) << c.row;
        EXPECT_EQ(decode_row(c.byte), c.row) << int{c.byte};
    }
    // Only 41..69 stand for rows above the field.
    EXPECT_EQ(decode_row(40), 40);
    EXPECT_EQ(decode_row(70), 70);
}

TEST(RecordingFormat, KeysAreMarkedLowerCasedAndSevenBitsWide) {
    struct Case {
        std::uint8_t byte;
        KeyCode code;
    };
    const Case cases[] = {
        {encode_key('q'), 'q'},    // a letter
        {0xF1, 'q'},               // an upper-case 'Q' is recorded lower-cased: the same byte
        {encode_key('Q'), 'q'},    // and reads back lower-cased in any case
        {encode_key(0x1B), 0x1B},  // Esc
        {encode_key(' '), ' '},    // a space
        {KEY_MARK, 0},             // an extended key: its scan code follows
    };
    for (const Case& c : cases) EXPECT_EQ(decode_key_byte(c.byte), c.code) << int{c.byte};
    EXPECT_EQ(encode_key('q'), 0xF1);
    // The left arrow: 0x80, then its scan code 0x4B marked.
    EXPECT_EQ(decode_scan_byte(0xCB), 0x14B);
}

TEST(RecordingFormat, AKeyOfCode128OrMoreCannotBeReplayedAndIsNoActionKey) {
    // 0xE9 would come back as 'i', scan code 0x85 as 0x105.
    EXPECT_EQ(decode_key_byte(encode_key(0xE9)), 'i');
    EXPECT_EQ(decode_scan_byte(0x85 | KEY_MARK), 0x105);
    // A code of 0x80 or more would lose its top bit when recorded. So it is refused as an action
    // key, while 's' and Home's scan code 0x47 fit in seven bits.
    EXPECT_FALSE(action_key_possible(0xE9));
    EXPECT_FALSE(action_key_possible(EXTENDED_KEY + 0x85));
    EXPECT_TRUE(action_key_possible('s'));
    EXPECT_TRUE(action_key_possible(EXTENDED_KEY + 0x47));  // Home
}

TEST(RecordingFormat, TheHeaderIsLaidOutFieldByFieldLittleEndian) {
    PlaybackHeader h;
    for (std::size_t i = 0; i < PLAYBACK_TITLE.size(); ++i) h.title[i] = PLAYBACK_TITLE[i];
    h.magic = PLAYBACK_MAGIC;
    h.field_width = 13;
    h.field_height = -2;
    h.start_level = 7;
    h.practice = 1;
    h.fall_delay = 5;
    Settings s;
    set_default_settings(s);
    h.settings = encode_settings(s);

    const PlaybackHeaderBytes bytes = encode_header(h);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Quarryfall 1.0 Playback File");
    // The 28-character title ends in a zero at byte 28. The magic starts at byte 30.
    EXPECT_EQ(bytes[28], 0);
    EXPECT_EQ(bytes[30], 0x30);
    EXPECT_EQ(bytes[31], 0x07);
    EXPECT_EQ(bytes[32], 13);
    EXPECT_EQ(bytes[33], 0);
    // The height -2 is stored in two's complement, low byte first: 0xFE, then 0xFF.
    EXPECT_EQ(bytes[34], 0xFE);
    EXPECT_EQ(bytes[35], 0xFF);
    EXPECT_EQ(bytes[36], 7);
    EXPECT_EQ(bytes[37], 1);
    EXPECT_EQ(bytes[38], 5);
    for (std::size_t i = 0; i < SETTINGS_BYTES; ++i) EXPECT_EQ(bytes[39 + i], h.settings[i]) << i;

    const PlaybackHeader back = decode_header(bytes);
    // Decoding and encoding again must give back every byte, the settings block included.
    EXPECT_EQ(encode_header(back), bytes);
    EXPECT_EQ(back.magic, 1840);
    EXPECT_EQ(back.field_height, -2);
}

TEST(RecordingFormat, OnlyFieldsTheGameCanHaveAndTheTenLevelsArePlayable) {
    struct Case {
        int width, height, level;
        bool playable;
    };
    // Taken together, the cases bound a playable header to widths 5 to 20, heights 5 to 25 and
    // start levels 0 to 9.
    const Case cases[] = {
        {10, 20, 1, true},  {5, 5, 0, true},     {20, 25, 9, true},     {4, 20, 1, false},
        {21, 20, 1, false}, {10, 4, 1, false},   {10, 26, 1, false},    {0, 0, 1, false},
        {-5, 20, 1, false}, {10, 20, 10, false}, {10, 20, 0xFF, false},
    };
    for (const Case& c : cases) {
        PlaybackHeader h;
        h.field_width = static_cast<std::int16_t>(c.width);
        h.field_height = static_cast<std::int16_t>(c.height);
        h.start_level = static_cast<std::uint8_t>(c.level);
        EXPECT_EQ(header_is_playable(h), c.playable) << c.width << "x" << c.height << " level " << c.level;
    }
}

}  // namespace
