// libFuzzer target: a recording replayed from its first byte with every frame
// drawn, as the headless replay does with --frames, and its verdict without
// pictures beside it.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzing::enter_scratch_directory(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::stop_on_problem(fuzzing::check_recording({data, size}));
    return 0;
}
