// Start-up to the first frame of the main menu in the headless build: the
// settings, the archive index and the high-score table read, the menu
// picture loaded and the first menu frame shown. Once in this process, and
// once as a whole process started and ended.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fuzz/in_process.h"
#include "platform/platform.h"
#include "scratch_dir.h"

namespace {

constexpr std::uint8_t MENU_BAR_COLOUR = 33;

void BM_StartupToFirstMenuFrame(benchmark::State& state) {
    const ScratchDir dir;
    // An empty script: the run ends at the menu's first wait for a key.
    const headless::Script script;
    for (auto _ : state) {
        fuzzing::run_program(script);
        benchmark::ClobberMemory();
    }
    if (platform::video_memory()[44 * 320] != MENU_BAR_COLOUR) state.SkipWithError("no menu frame was shown");
}

// fork and exec of quarryfall-headless with an empty script: the process
// starts, shows the first menu frame and ends as its script runs out.
void BM_StartupProcessToFirstMenuFrame(benchmark::State& state) {
    const ScratchDir dir;
    fuzzing::put_file("empty.txt", {});
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            execl(QF_HEADLESS_EXE, QF_HEADLESS_EXE, "run", "empty.txt", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("quarryfall-headless failed");
    }
}

}  // namespace

BENCHMARK(BM_StartupToFirstMenuFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartupProcessToFirstMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
