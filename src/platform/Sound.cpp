#include "Sound.h"

#include "Clock.h"
#include "OperatorInput.h"

#include <QAudioDevice>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QUrl>
#include <QtMath>
#include <memory>

namespace platform::sound {

namespace {

std::vector<SoundEvent> events;
bool silent = false;

// Records a request, the oldest forgotten once twice the kept number have come: a key left pressed
// all day never grows the record without end.
void record(SoundEvent event) {
    if (events.size() >= 2 * sound::kHistoryKept)
        events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(sound::kHistoryKept) + 1);
    events.push_back(std::move(event));
}

bool deviceAvailable() {
    static const bool available = !QMediaDevices::audioOutputs().isEmpty();
    return available;
}

// Effects play on their own; keep the last few alive until they are done.
std::vector<std::unique_ptr<QSoundEffect>>& playing() {
    static std::vector<std::unique_ptr<QSoundEffect>> list;
    return list;
}

void start(const QString& file) {
    if (silent || !deviceAvailable())
        return;
    auto& list = playing();
    std::erase_if(list, [](const auto& e) { return !e->isPlaying(); });
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(file));
    effect->play();
    list.push_back(std::move(effect));
}

// A mono 16-bit WAV holding a sine tone, written to a temporary file for the sound effect to play.
QString toneFile(int frequencyHz, int durationMs) {
    const int rate = 22050;
    const int samples = std::max(1, rate * durationMs / 1000);
    QByteArray pcm;
    pcm.reserve(samples * 2);
    QDataStream out(&pcm, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < samples; ++i) {
        const double v = frequencyHz > 0 ? std::sin(2 * M_PI * frequencyHz * i / rate) : 0.0;
        out << static_cast<qint16>(v * 12000);
    }
    const QString path =
        QDir::temp().filePath(QStringLiteral("tone-%1-%2.wav").arg(frequencyHz).arg(durationMs));
    if (QFileInfo::exists(path))
        return path;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QDataStream h(&f);
    h.setByteOrder(QDataStream::LittleEndian);
    h.writeRawData("RIFF", 4);
    h << static_cast<quint32>(36 + pcm.size());
    h.writeRawData("WAVEfmt ", 8);
    h << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
      << quint16(16);
    h.writeRawData("data", 4);
    h << static_cast<quint32>(pcm.size());
    h.writeRawData(pcm.constData(), static_cast<int>(pcm.size()));
    return path;
}

} // namespace

void playWav(const QString& path) {
    record({SoundEvent::Kind::Wav, path, 0, 0});
    if (QFileInfo::exists(path))
        start(path);
}

void tone(int frequencyHz, int durationMs) {
    record({SoundEvent::Kind::Tone, {}, frequencyHz, durationMs});
    if (!silent && deviceAvailable() && durationMs > 0)
        start(toneFile(frequencyHz, durationMs));
}

void beep(int frequencyHz, int durationMs) {
    record({SoundEvent::Kind::Beep, {}, frequencyHz, durationMs});
    if (!silent && deviceAvailable() && durationMs > 0)
        start(toneFile(frequencyHz, durationMs));
    // The system beep returns when the sound is over.
    if (durationMs > 0)
        clock().pause(durationMs);
    beepOver();
}

const std::vector<SoundEvent>& history() {
    return events;
}
void clearHistory() {
    events.clear();
}
void setSilent(bool s) {
    silent = s;
}

} // namespace platform::sound
