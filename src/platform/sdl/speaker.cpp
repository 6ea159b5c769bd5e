// The PC speaker: a square wave at the frequency the game asks for. The audio
// device is opened at the first tone and closed again after a few quiet
// seconds, because an open device keeps an audio thread waking many times a
// second even while it plays silence. Without any audio device the game
// stays silent and carries on.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "backend.h"

namespace platform::sdl {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int SAMPLE_RATE = 44100;
constexpr Uint16 BUFFER_SAMPLES = 512;  // about 12 ms: a beep starts promptly
constexpr Sint16 LOUDNESS = 3000;       // a speaker beep, not a blast
constexpr auto QUIET_BEFORE_CLOSING = std::chrono::seconds(3);

struct Speaker {
    SDL_AudioDeviceID device = 0;
    bool unavailable = false;        // opening failed once; stay silent
    std::atomic<unsigned> hertz{0};  // read by the audio thread
    double phase = 0.0;              // audio thread only: 0..1 of a period
    Clock::time_point quiet_since{};
};

Speaker& the_speaker() {
    static Speaker speaker;
    return speaker;
}

void fill_square_wave(void* userdata, Uint8* stream, int length) {
    Speaker& speaker = *static_cast<Speaker*>(userdata);
    auto* samples = reinterpret_cast<Sint16*>(stream);
    const int count = length / static_cast<int>(sizeof(Sint16));
    const unsigned hertz = speaker.hertz.load();
    const double step = std::min(static_cast<double>(hertz), SAMPLE_RATE / 2.0) / SAMPLE_RATE;
    for (int i = 0; i < count; ++i) {
        if (hertz == 0) {
            samples[i] = 0;
            continue;
        }
        samples[i] = speaker.phase < 0.5 ? LOUDNESS : static_cast<Sint16>(-LOUDNESS);
        speaker.phase += step;
        if (speaker.phase >= 1.0) speaker.phase -= 1.0;
    }
}

void open_speaker(Speaker& speaker) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        speaker.unavailable = true;
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = SAMPLE_RATE;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = BUFFER_SAMPLES;
    wanted.callback = fill_square_wave;
    wanted.userdata = &speaker;
    SDL_AudioSpec got{};
    speaker.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (speaker.device == 0) {
        speaker.unavailable = true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(speaker.device, 0);
}

}  // namespace

void close_speaker() {
    Speaker& speaker = the_speaker();
    if (speaker.device != 0) {
        SDL_CloseAudioDevice(speaker.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    speaker.device = 0;
    speaker.phase = 0.0;
}

void close_speaker_when_quiet() {
    const Speaker& speaker = the_speaker();
    if (speaker.device != 0 && speaker.hertz.load() == 0 && Clock::now() - speaker.quiet_since >= QUIET_BEFORE_CLOSING)
        close_speaker();
}

}  // namespace platform::sdl

namespace platform {

void speaker_tone(unsigned hertz) {
    sdl::Speaker& speaker = sdl::the_speaker();
    speaker.hertz.store(hertz);
    if (hertz == 0) {
        speaker.quiet_since = sdl::Clock::now();
        return;
    }
    if (speaker.device == 0 && !speaker.unavailable) sdl::open_speaker(speaker);
}

}  // namespace platform
