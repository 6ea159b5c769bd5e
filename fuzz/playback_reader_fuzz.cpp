// libFuzzer target: a recording through the playback's reader and the rules
// alone, as the headless replay gives its verdict, without pictures.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzing::enter_scratch_directory(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::stop_on_problem(fuzzing::check_recording_reader({data, size}));
    return 0;
}
