// Files of the current directory for the checks, and our own archive.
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

void put_file(std::string_view name, std::span<const std::uint8_t> bytes) {
    std::ofstream out(std::string(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> file_bytes(std::string_view name) {
    std::ifstream in(std::string(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fuzzing
