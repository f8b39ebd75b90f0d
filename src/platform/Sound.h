#pragma once
// Sounds: a WAV file played without waiting, a tone of a frequency and duration, the system beep.
// Silent where no sound device exists; the requests are recorded so tests can observe them.
#include <QString>
#include <cstddef>
#include <vector>

namespace platform {

struct SoundEvent {
    enum class Kind { Wav, Tone, Beep };
    Kind kind;
    QString file;      // Wav
    int frequency = 0; // Tone, Beep (Hz)
    int duration = 0;  // Tone, Beep (ms)
    bool operator==(const SoundEvent&) const = default;
};

namespace sound {
// Starts playing a WAV file and returns at once; a missing file plays nothing.
void playWav(const QString& path);
// A tone of the given frequency and duration; returns at once, the tone plays on its own.
void tone(int frequencyHz, int durationMs);
// The system beep with a frequency and duration (waits the duration, like the system call).
void beep(int frequencyHz, int durationMs);

// The requests so far, oldest first: at least the last kHistoryKept of them, never more than twice
// as many.
inline constexpr std::size_t kHistoryKept = 1000;
const std::vector<SoundEvent>& history();
void clearHistory();
void setSilent(bool silent); // tests run silent
} // namespace sound

} // namespace platform
