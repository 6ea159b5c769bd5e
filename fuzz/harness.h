// The game's readers on hostile bytes. Each check takes the bytes of one
// file the game reads, puts them where the game finds them in the current
// directory, lets the game read them the way it does (its screens included)
// and tests what must hold whatever the file holds. It returns what went
// wrong, or an empty string; a crash or a sanitizer report ends the process.
// The current directory must be a scratch directory: the checks replace and
// delete its files.
//
// The fuzz targets of this directory call one check each; the regression
// tests run the kept inputs of fuzz/regressions through the same checks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// "quarfal.dat": the index as the start-up reads it and both pictures as
// the menu and the game load them; a picture that the archive tool also
// accepts must pass the start-up's check and come out the same from both
// decoders, and one that passes the check must fill its window.
std::string check_archive(std::span<const std::uint8_t> bytes);

// "options.cfg": the loaded values are usable, every screen runs with them,
// the file is never rewritten unasked, and saving writes what was loaded.
std::string check_settings_file(std::span<const std::uint8_t> bytes);

// "highscrs.dat": the table screen shows it, and a new entry goes in at its
// place and is saved whole.
std::string check_high_score_file(std::span<const std::uint8_t> bytes);

// ---- each reader alone and the rules it feeds, without a screen ------------
// Fast enough for millions of inputs in a run.

// "quarfal.dat": the index, and both pictures decoded as the loader decodes
// them and checked as the start-up checks them; a picture the check calls
// whole fills its window.
std::string check_archive_reader(std::span<const std::uint8_t> bytes);

// "options.cfg": the loaded values are usable and load back the same when
// saved; the piece set, the starting rows, every shape of the set entering
// a field of the loaded size, and a few pieces dropped with the record's
// Drop key as the rules play them without a picture.
std::string check_settings_reader(std::span<const std::uint8_t> bytes);

// "highscrs.dat": read as the file holds it, giving its bytes back; scores
// entered without the pop-up go in at their place, and the table is saved
// whole.
std::string check_high_scores_reader(std::span<const std::uint8_t> bytes);

// A recording through the playback's reader and the rules alone, as
// `quarryfall-headless replay` gives its verdict, without pictures: refused
// with one of the playback's results or replayed to an end within the
// virtual clock, on a field of the size it names.
std::string check_recording_reader(std::span<const std::uint8_t> bytes);

// A recording ("record.dat", a saved ".qfr") replayed from its first byte
// through the engine, as `quarryfall-headless replay --frames` runs it,
// every frame drawn: it is refused with one of the playback's results or
// replayed to an end within the virtual clock, leaves a field of the size it
// names, and writes nothing: the file and its directory stay as they were.
// The replay without pictures ends the same way with the same state.
std::string check_recording(std::span<const std::uint8_t> bytes);

// A key script of the headless machine: it is read or refused with a
// message, and a script that reads runs to its end.
std::string check_key_script(std::span<const std::uint8_t> bytes);

// ---- shared by the checks, the tests and the benchmarks ------------------

// Our own picture archive, drawn once per process.
const std::vector<std::uint8_t>& our_archive();

// Writes a file of the current directory (replacing it).
void put_file(std::string_view name, std::span<const std::uint8_t> bytes);
// The bytes of a file of the current directory; empty when it is missing.
std::vector<std::uint8_t> file_bytes(std::string_view name);

// ---- the fuzz programs -------------------------------------------------------

// A fresh temporary directory as the current directory for the rest of the
// process (removed at its end), so that a fuzz run never touches the files
// of the directory it was started in; in memory (/dev/shm) unless TMPDIR
// names a place. The corpus directories and files on
// the command line, and the place crash files go to, are made absolute
// first, so that they still name what they named where the run started.
void enter_scratch_directory(int& argc, char**& argv);

// A check's finding ends the fuzz run as a crash would, with the message.
void stop_on_problem(const std::string& problem);

}  // namespace fuzzing
