// Making files: a new file of our own under a name, never a file reached
// through a link, and a whole file replaced so that the old one survives
// any failure.
#include "new_files.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform.h"

namespace platform {

void FileCloser::operator()(std::FILE* file) const {
    if (file) std::fclose(file);
}

namespace {

// The temporary file a replaced file is written into.
constexpr const char* NEW_SUFFIX = ".new";

// The program's own files are readable by everyone; the umask may take more.
constexpr mode_t NEW_FILE_MODE = 0644;

}  // namespace

bool read_only(const struct stat& info, int directory, const std::string& name) {
    return !(info.st_mode & S_IWUSR) || faccessat(directory, name.c_str(), W_OK, 0) != 0;
}

bool read_only_file_at(int directory, const std::string& name) {
    struct stat info {};
    return fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
           read_only(info, directory, name);
}

File stream_over(int descriptor, std::string_view mode) {
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, std::string(mode).c_str());
    if (!file) {
        close(descriptor);
        return nullptr;
    }
    if (mode != "rb") std::setvbuf(file, nullptr, _IONBF, 0);
    return File(file);
}

int create_new_file(int directory, const std::string& name) {
    // Whatever stands under the name goes, a link itself and not its target.
    // When it cannot go (a directory, a file planted again at once), the
    // exclusive create below fails: nothing that was there is ever opened.
    unlinkat(directory, name.c_str(), 0);
    return openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NEW_FILE_MODE);
}

void sync_directory(int directory) {
    // Some file systems cannot flush a directory; the rename stands anyway.
    const int descriptor = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

bool regular_file_at(int directory, const std::string& name) {
    struct stat info {};
    return fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

int open_regular_file(int directory, const std::string& name, int flags) {
    // Opening a FIFO without O_NONBLOCK waits for a writer, for ever if none
    // comes; what was opened is checked before it is used.
    const int descriptor = openat(directory, name.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return -1;
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

void sync_file_named(int directory, const std::string& name) {
    const int descriptor = open_regular_file(directory, name, O_RDONLY | O_NOFOLLOW);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

bool replace_file(int directory, const std::string& name, const std::function<bool(std::FILE*)>& write) {
    if (read_only_file_at(directory, name)) return false;
    const std::string temporary = replacement_name(name);
    File file = stream_over(create_new_file(directory, temporary), "wb+");
    if (!file) return false;
    bool written = write(file.get());
    written = std::fflush(file.get()) == 0 && written;
    written = fsync(fileno(file.get())) == 0 && written;
    written = std::fclose(file.release()) == 0 && written;
    if (written && renameat(directory, temporary.c_str(), directory, name.c_str()) == 0) {
        sync_directory(directory);
        return true;
    }
    unlinkat(directory, temporary.c_str(), 0);
    return false;
}

std::string replacement_name(const std::string& name) { return name + NEW_SUFFIX; }

}  // namespace platform
