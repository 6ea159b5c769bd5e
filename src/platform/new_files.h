// The one way the platform layer makes a file, for the game's files and for
// pictures alike: a new file of its own, never one reached through a link.
// Game code never includes this header.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform.h"

namespace platform {

// DOS refuses to open a read-only file for writing, even to the
// administrator: its read-only attribute is the owner's write bit. A file
// this process may not write is treated the same.
bool read_only(const struct stat& info, int directory, const std::string& name);

// Whether a read-only file stands under the name (the name itself: a link
// is not followed). Such a file is never written, replaced or deleted.
bool read_only_file_at(int directory, const std::string& name);

// A stream over an open descriptor ("rb", "rb+" or "wb+"). A stream that
// writes has no buffer: each write is in the file when it returns.
File stream_over(int descriptor, std::string_view mode);

// Removes whatever stands under the name in the directory and creates a new
// empty file there with O_CREAT | O_EXCL | O_NOFOLLOW, mode 0644 less the
// umask, for reading and writing. The descriptor, or -1.
int create_new_file(int directory, const std::string& name);

// Replaces the file under the name with what `write` puts into the stream
// it is given (true when it put everything): through "NAME.new", flushed to
// the disk, renamed over the name, the directory flushed. False, and the old
// file as it was, when any step fails or a read-only file stands there.
bool replace_file(int directory, const std::string& name, const std::function<bool(std::FILE*)>& write);

// The name of the new file replace_file writes before its rename.
std::string replacement_name(const std::string& name);

// Whether an ordinary file stands under the name (the name itself: a link
// is not followed).
bool regular_file_at(int directory, const std::string& name);

// Opens an existing ordinary file under the name with the given flags
// (O_RDONLY or O_RDWR, and O_NOFOLLOW when a link must not be followed);
// never a directory or a device, and never waiting on one: a FIFO planted
// under the name is refused, not opened. The descriptor, or -1.
int open_regular_file(int directory, const std::string& name, int flags);

// Flush a directory's entries, or an ordinary file named in it, to the disk.
void sync_directory(int directory);
void sync_file_named(int directory, const std::string& name);

}  // namespace platform
