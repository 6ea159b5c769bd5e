// libFuzzer target: "quarfal.dat" alone: the start-up's check, the index and
// the PCX decoder, without a screen.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzing::enter_scratch_directory(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::stop_on_problem(fuzzing::check_archive_reader({data, size}));
    return 0;
}
