// The machine the game was written for, as the game sees it: a VGA card in
// mode 13h, the BIOS keyboard and clock, the PC speaker, the text console,
// Ctrl-Break and DOS files in the current directory.
//
// Three back-ends implement this contract and are chosen at link time:
//   sdl/       the real game: a window, the keyboard, the wall clock, audio;
//   headless/  the same program on a virtual clock, driven by a key script;
//   web/       the game in a browser tab (WebAssembly), its files kept in
//              the browser's storage.
// Game code includes this header and nothing of any back-end.
//
// Waiting. The program polls the clock and the keyboard in loops, as it did
// under DOS. A back-end may let time pass (or sleep) inside any call that is a
// wait: key_waiting, read_key, tick_count, seconds_of_day and delay_ms. Video
// memory and the palette written before such a call are on the display by the
// time it returns. A loop that knows when its picture next changes says so
// (nothing_due_before), and the waits may sleep until then.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "key_codes.h"

namespace platform {

// ---- Video (INT 10h) ------------------------------------------------------

constexpr std::uint8_t MODE_TEXT = 0x03;      // 80 x 25 colour text
constexpr std::uint8_t MODE_GRAPHICS = 0x13;  // 320 x 200, 256 colours

constexpr int VIDEO_WIDTH = 320;
constexpr int VIDEO_HEIGHT = 200;
constexpr std::size_t VIDEO_BYTES = 64000;

// Every back-end starts the program in text mode, the mode each of its ways
// out returns to.
constexpr std::uint8_t MODE_AT_START = MODE_TEXT;

// INT 10h AH=0Fh: the current BIOS video mode.
std::uint8_t get_video_mode();

// INT 10h AH=00h: switch mode. Like the BIOS, the switch clears the screen
// and loads the standard VGA default palette into all 256 DAC entries.
void set_video_mode(std::uint8_t mode);

// Segment A000h: the 64000 bytes of mode 13h, pixel (x, y) at y * 320 + x.
// Whatever is written here is what the display shows.
std::array<std::uint8_t, VIDEO_BYTES>& video_memory();

// A run that only needs to know how things turn out (a replay that gives its
// verdict) may leave its pictures undrawn and describe each one instead: the
// bytes name everything the picture is made of, so two pictures with the same
// description look the same. Until the video mode is set again the display
// counts as showing the last description: a back-end that watches the display
// to tell when the program is only waiting compares descriptions, and the
// program's time runs as it would with the pictures drawn.
void show_undrawn_picture(std::span<const std::uint8_t> description);

// ---- DAC palette (ports 3C7h/3C8h/3C9h), 6-bit components -----------------

struct DacEntry {
    std::uint8_t red = 0, green = 0, blue = 0;  // 0..63
    bool operator==(const DacEntry&) const = default;
};

void set_dac_entry(std::uint8_t index, DacEntry colour);
DacEntry get_dac_entry(std::uint8_t index);

// The 256 entries that a switch to mode 13h loads.
const std::array<DacEntry, 256>& default_vga_palette();

// ---- Keyboard (INT 16h) ---------------------------------------------------

// AH=01h: whether a key is waiting in the type-ahead buffer (15 keys).
bool key_waiting();

// AH=00h: blocks until a key is there and returns it. An ordinary key is its
// character; an extended key (arrows, F-keys, Home, ...) is delivered as 0
// and the next call returns its scan code.
std::uint8_t read_key();

// A whole key, as one or two reads give it: an ordinary key's character, or
// an extended key's scan code (key_codes.h names both).
struct Key {
    bool extended = false;
    std::uint8_t code = 0;
};
inline Key read_whole_key() {
    const std::uint8_t character = read_key();
    if (character == 0) return {true, read_key()};
    return {false, character};
}
// Its code as the settings keep the action keys.
inline KeyCode key_code_of(Key key) { return key.extended ? extended_key(key.code) : key.code; }
// The same, a letter in lower case, as the menus compare keys.
inline Key read_whole_key_lower_cased() {
    Key key = read_whole_key();
    if (!key.extended) key.code = static_cast<std::uint8_t>(lower_case_key(key.code));
    return key;
}
// Whatever was typed before: a dialog that asks a question starts afresh.
inline void discard_waiting_keys() {
    while (key_waiting()) read_key();
}

// ---- A gamepad, typing into the type-ahead buffer ---------------------------

// The five action keys as the settings keep them (ActionKeys, key_codes.h).

// Like a joystick driver that stuffs the BIOS type-ahead buffer, a pad types
// the codes the keyboard would. While a game or a playback runs, the program
// gives the action keys in force and the pad types those; given none (when
// the game or playback ends) it types the arrows, Enter and Esc that drive
// the menus. A machine without a pad only keeps them.
void set_action_keys(std::optional<ActionKeys> keys);

// ---- What the program is doing ------------------------------------------------

// A machine may act for a player who is away: a browser tab put out of sight
// pauses a game as its player would, by typing the game's own 'p', and asks
// before it is closed in the middle of a game. The game and the playback say
// when they start and end, the game also while its pause waits for a key.
enum class Activity { MENUS, GAME, GAME_PAUSED, PLAYBACK };
void note_activity(Activity activity);

// The program reads a line of text (a name) with its own input field, key by
// key, from now until it says it no longer does. A machine whose player may
// have no keyboard at hand (a phone) shows one meanwhile; the keys it types
// reach the program as any others.
void note_text_entry(bool asking);

// What a game that counts leaves, for a machine that can post it elsewhere
// (the browser page served by a score board offers to send it there). A
// game ended by itself (game over) under the rules the high-score table
// takes, not practice, and its recording is finished in "record.dat", where
// it stays until the next game starts; then, if the table asked for one,
// the name the player typed for it. Neither changes what the program does.
void note_game_over_recorded();
void note_high_score_name(std::string_view name);

// ---- Clock (INT 1Ah, INT 15h) ---------------------------------------------

// 1193182 / 65536 ticks per second, counted since midnight; wraps to 0 after
// TICKS_PER_DAY.
constexpr std::uint32_t TICKS_PER_DAY = 0x1800B0;
std::uint32_t tick_count();

// The time of day in whole seconds since midnight (the game seeds its random
// numbers with it).
std::uint32_t seconds_of_day();

// Waits for the given number of milliseconds.
void delay_ms(unsigned milliseconds);

// ---- Giving the time slice away -------------------------------------------

// A DOS program that only polls may give its time slice away (INT 2Fh
// AX=1680h under a multitasker); this call says for how long. The program
// promises that, unless a key arrives, nothing it shows or does changes
// before the tick count reaches `tick` (counted as tick_count counts; a tick
// past the last of the day means midnight, where the count starts again at
// 0). The waits that follow may then sleep until that tick, midnight or a
// key instead of waking at every tick; the program polls on as before and
// sees every tick it waits for on time. A key (waiting or read) ends the
// promise, and so do the tick and midnight; a new call replaces it, and
// calling again with the same tick only renews it. A back-end may ignore it.
void nothing_due_before(std::uint32_t tick);

// ---- PC speaker -------------------------------------------------------------

// A square-wave tone at the given frequency; 0 turns the speaker off.
void speaker_tone(unsigned hertz);

// ---- Text console (DOS, conio colours) ------------------------------------

// One of the 16 standard text colours (7 is the console's normal grey).
void console_set_colour(int colour);
void console_print(std::string_view text);

// ---- Ctrl-Break (INT 1Bh) and the end of the process ----------------------

// The handler runs, inside the next wait, after the user breaks (Ctrl+Break,
// Ctrl+C, closing the window). It is expected never to return.
void set_break_handler(void (*handler)());

// Ends the program with the given exit status. Text the program printed on
// the console since it last set a video mode is its last word, which stayed
// on a DOS screen after the program had ended. A back-end whose user may be
// watching no console (a desktop game started from a menu) also puts that
// text on the error stream and shows it until the user has read it.
[[noreturn]] void exit_program(int status);

// ---- Heap -------------------------------------------------------------------

// Whether the heap grants a block of this many bytes (the game's allocations
// of screen buffers and grids ask first; a refusal is the out-of-memory exit).
[[nodiscard]] bool heap_grants(std::size_t bytes);

// ---- Files in the current directory (DOS buffered file I/O) ---------------

struct FileCloser {
    void operator()(std::FILE* file) const;
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The three ways the game opens a file, DOS's modes "rb", "rb+" and "wb+":
// to read, to read and write a file that is there, and to make a new one.
enum class FileMode { READ, UPDATE, CREATE };

// Opens a file of the current directory to read, update or create. Names
// that are not a plain file name in the current directory (a path separator,
// "..", a control character) never open. Null on failure. Where the player's
// files are named as on a DOS disk (in a browser), this and every call below
// find a file whatever the case of its name.
//
// CREATE never writes into a file that is not the program's own: whatever
// stands under the name (a file, a hard link, a symbolic link, dangling or
// not) is removed, and a new file is made in its place (mode 0644 less the
// umask). A read-only file under the name is left alone and the open fails,
// as DOS refused to open a read-only file for writing. The owner's write bit
// is DOS's read-only attribute; it counts even for the administrator.
//
// A file opened for writing (UPDATE, CREATE) has no buffer: each write is in
// the file when it returns, so a program killed the next moment loses none.
[[nodiscard]] File file_open(std::string_view name, FileMode mode);

// Read and write as many bytes as they can; the count is returned.
std::size_t file_read(std::FILE* file, void* bytes, std::size_t count);
std::size_t file_write(std::FILE* file, const void* bytes, std::size_t count);

// Closes the file; false when the last buffered bytes could not be written.
bool file_close(File& file);

// Seek from the start of the file; false when the position cannot be taken.
bool file_seek(std::FILE* file, long offset);
void file_rewind(std::FILE* file);

// Puts the bytes under the name, whole, or leaves the old file as it was:
// they are written into a new file "NAME.new" (made as "wb+" makes one),
// which is flushed to the disk and then renamed over the name, replacing a
// link that stands there and never its target; the directory is flushed
// after, so a power cut leaves the old file or the new one, never an empty
// one. A read-only file under the name is not replaced. False on any
// failure, the temporary file removed again.
[[nodiscard]] bool file_replace(std::string_view name, std::span<const std::uint8_t> bytes);

// A replacement cut short (the program killed between the new file and its
// rename) leaves "NAME.new" beside a NAME that is whole. Removes it, only
// when it is an ordinary file of this user's: a link, a directory, a
// read-only file or another user's file under that name is left alone.
void remove_unfinished_replacement(std::string_view name);

// Delete and rename within the current directory; false on failure. Neither
// follows a link: a link is deleted or renamed itself. A read-only file is
// neither deleted nor replaced by a rename, as under DOS, and only an
// ordinary file is renamed. A rename flushes the file to the disk first and
// the directory after.
bool file_delete(std::string_view name);
[[nodiscard]] bool file_rename(std::string_view from, std::string_view to);

// Which file stands under a name: equal identities are the same file. DOS
// had nothing like it; the save of a recording uses it so that it moves the
// very file the game wrote, never whatever took its name since. Only an
// ordinary file has one (a link is not followed); nothing otherwise.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
[[nodiscard]] std::optional<FileIdentity> file_identity(std::FILE* file);
[[nodiscard]] std::optional<FileIdentity> file_identity(std::string_view name);

// Ordinary files of the current directory whose names match a DOS-style
// pattern ('*' and '?', letters compared without regard to case), in the
// order the directory lists them.
[[nodiscard]] std::vector<std::string> find_files(std::string_view pattern);

}  // namespace platform
