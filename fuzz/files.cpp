// Files of the current directory for the checks, and our own archive.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/harness.h"
#include "make_archive/archive_writer.h"
#include "make_archive/pcx_writer.h"
#include "make_archive/pictures.h"

namespace fuzzing {

const std::vector<std::uint8_t>& our_archive() {
    static const std::vector<std::uint8_t> archive = [] {
        const archive_maker::Pictures pictures = archive_maker::draw_pictures();
        return archive_maker::build_archive(archive_maker::encode_pcx(pictures.game.pixels, pictures.game.palette),
                                            archive_maker::encode_pcx(pictures.menu.pixels, pictures.menu.palette));
    }();
    return archive;
}

// Written over what the file held and cut to its length after: emptying it
// first would give its memory back and take it again for every input.
void put_file(std::string_view name, std::span<const std::uint8_t> bytes) {
    const int descriptor = open(std::string(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    if (ftruncate(descriptor, static_cast<off_t>(done)) != 0) std::perror("put_file");
    close(descriptor);
}

std::vector<std::uint8_t> file_bytes(std::string_view name) {
    std::ifstream in(std::string(name), std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

}  // namespace fuzzing
