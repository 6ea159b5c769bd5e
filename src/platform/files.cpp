// DOS buffered file I/O, confined to plain files of one directory: the
// current directory, or the one the start-up chose (file_places.h). Every
// name is opened relative to that directory's descriptor, and every file the
// program writes is a new file of its own (new_files.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "file_places.h"
#include "machine.h"
#include "new_files.h"

namespace platform {

namespace {

// A name the game may open: one component, no separators, not "." or "..",
// no control characters. Anything else would reach outside the current
// directory or confuse the terminal.
bool is_plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 32 || u == 127;
    });
}

// The mode as the C library names it.
std::string_view stdio_mode(FileMode mode) {
    switch (mode) {
        case FileMode::READ: return "rb";
        case FileMode::UPDATE: return "rb+";
        case FileMode::CREATE: return "wb+";
    }
    return "rb";
}

// DOS matching: '*' any run, '?' any one character, case ignored.
bool matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern.front() == '*') {
        for (std::size_t skip = 0; skip <= name.size(); ++skip)
            if (matches(pattern.substr(1), name.substr(skip))) return true;
        return false;
    }
    if (name.empty()) return false;
    const bool same = pattern.front() == '?' || std::tolower(static_cast<unsigned char>(pattern.front())) ==
                                                    std::tolower(static_cast<unsigned char>(name.front()));
    return same && matches(pattern.substr(1), name.substr(1));
}

int files_directory() { return the_file_places().files_directory; }

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The names in a directory, in the order it lists them.
std::vector<std::string> entry_names(int directory_descriptor) {
    std::vector<std::string> names;
    const int descriptor = openat(directory_descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return names;
    DIR* directory = fdopendir(descriptor);
    if (!directory) {
        close(descriptor);
        return names;
    }
    while (const dirent* entry = readdir(directory)) names.emplace_back(entry->d_name);
    closedir(directory);
    return names;
}

// Where names ignore case, as on a DOS disk, a name stands for the entry
// whose name differs from it only in case, when there is no entry of
// exactly that name: "game1.qfr" opens, replaces or deletes "GAME1.QFR".
std::string name_on_disk(int directory, std::string_view name) {
    std::string exact(name);
    struct stat info {};
    if (!the_file_places().names_ignore_case || fstatat(directory, exact.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return exact;
    for (std::string& entry : entry_names(directory))
        if (same_name_ignoring_case(entry, name)) return entry;
    return exact;
}

// The archive may be read from a directory of its own; everything else is
// in the files directory.
int directory_to_open(std::string_view name, std::string_view mode) {
    const FilePlaces& places = the_file_places();
    if (mode == "rb" && !places.archive_name.empty() && name == places.archive_name) return places.archive_directory;
    return files_directory();
}

// An existing ordinary file, for reading or updating.
File open_existing(int directory, const std::string& name, std::string_view mode) {
    // Only ordinary files: a directory or a device is not a game file.
    struct stat info {};
    if (fstatat(directory, name.c_str(), &info, 0) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    if (mode == "rb+" && read_only(info, directory, name)) return nullptr;
    return stream_over(open_regular_file(directory, name, mode == "rb" ? O_RDONLY : O_RDWR), mode);
}

}  // namespace

File file_open(std::string_view name, FileMode mode) {
    if (!is_plain_name(name)) return nullptr;
    const std::string_view m = stdio_mode(mode);
    const int directory = directory_to_open(name, m);
    const std::string path = name_on_disk(directory, name);
    if (m != "wb+") return open_existing(directory, path, m);
    if (read_only_file_at(directory, path)) return nullptr;
    return stream_over(create_new_file(directory, path), m);
}

std::size_t file_read(std::FILE* file, void* bytes, std::size_t count) {
    if (!file || count == 0) return 0;
    return std::fread(bytes, 1, count, file);
}

std::size_t file_write(std::FILE* file, const void* bytes, std::size_t count) {
    if (!file || count == 0) return 0;
    long long& room = the_injected_faults().bytes_until_disk_full;
    std::size_t allowed = count;
    if (room >= 0) {
        allowed = static_cast<std::size_t>(std::min<long long>(room, static_cast<long long>(count)));
        room -= static_cast<long long>(allowed);
    }
    return allowed ? std::fwrite(bytes, 1, allowed, file) : 0;
}

bool file_close(File& file) { return file && std::fclose(file.release()) == 0; }

bool file_seek(std::FILE* file, long offset) { return file && offset >= 0 && std::fseek(file, offset, SEEK_SET) == 0; }

void file_rewind(std::FILE* file) {
    if (file) std::rewind(file);
}

bool file_replace(std::string_view name, std::span<const std::uint8_t> bytes) {
    return is_plain_name(name) &&
           replace_file(files_directory(), name_on_disk(files_directory(), name), [bytes](std::FILE* file) {
               return file_write(file, bytes.data(), bytes.size()) == bytes.size();
           });
}

void remove_unfinished_replacement(std::string_view name) {
    if (!is_plain_name(name)) return;
    const std::string path = replacement_name(name_on_disk(files_directory(), name));
    struct stat info {};
    if (fstatat(files_directory(), path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == geteuid() && !read_only_file_at(files_directory(), path))
        unlinkat(files_directory(), path.c_str(), 0);
}

bool file_delete(std::string_view name) {
    if (!is_plain_name(name)) return false;
    const std::string path = name_on_disk(files_directory(), name);
    return !read_only_file_at(files_directory(), path) && unlinkat(files_directory(), path.c_str(), 0) == 0;
}

bool file_rename(std::string_view from, std::string_view to) {
    if (!is_plain_name(from) || !is_plain_name(to)) return false;
    const int directory = files_directory();
    const std::string source = name_on_disk(directory, from), target = name_on_disk(directory, to);
    // Only an ordinary file is moved: a directory or a device under the
    // name is not a game's file, and a FIFO would hold the flush for ever.
    if (!regular_file_at(directory, source) || read_only_file_at(directory, target)) return false;
    sync_file_named(directory, source);
    if (renameat(directory, source.c_str(), directory, target.c_str()) != 0) return false;
    sync_directory(directory);
    return true;
}

namespace {

std::optional<FileIdentity> identity_of(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileIdentity> file_identity(std::FILE* file) {
    struct stat info {};
    if (!file || fstat(fileno(file), &info) != 0) return std::nullopt;
    return identity_of(info);
}

std::optional<FileIdentity> file_identity(std::string_view name) {
    struct stat info {};
    if (!is_plain_name(name) ||
        fstatat(files_directory(), name_on_disk(files_directory(), name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return identity_of(info);
}

std::vector<std::string> find_files(std::string_view pattern) {
    std::vector<std::string> names;
    const int directory = files_directory();
    for (std::string& name : entry_names(directory)) {
        if (!is_plain_name(name) || !matches(pattern, name)) continue;
        struct stat info {};
        if (fstatat(directory, name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode)) names.push_back(std::move(name));
    }
    return names;
}

}  // namespace platform
