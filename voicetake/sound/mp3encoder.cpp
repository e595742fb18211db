/*
 * Converts a wave file into an MP3 file in one pass on the caller's thread. encode() loads the
 * LAME table, checks the wave header, opens the output as a QSaveFile and configures an encoder
 * state. It then feeds the samples in fixed chunks, flushes, writes the information tag over the
 * first frame and commits. Every failure goes through fail(), which records the reason and returns
 * false; returning before commit lets the QSaveFile discard its unfinished output.
 */
#include "sound/mp3encoder.h"

#include "sound/lamelibrary.h"
#include "sound/waveformat.h"

#include <QFile>
#include <QSaveFile>

#include <memory>
#include <vector>

namespace {

// Stereo samples encoded per call.
constexpr int chunkFrames = 4608;
// The encoder's own rule for the output it may produce for n samples, plus room for a flush.
constexpr int outputBufferSize(int frames) { return frames * 5 / 4 + 7200; }
// The longest information tag frame: one frame at the highest bit rate.
constexpr int maxTagFrame = 2880;

// Deleter for the encoder state, so every return path closes it; a null state from init() is never
// passed to it.
struct StateCloser {
    const LameLibrary* library;
    void operator()(lame_global_struct* state) const { library->close(state); }
};
using StatePointer = std::unique_ptr<lame_global_struct, StateCloser>;

// Applies the settings in order and stops at the first call that returns nonzero. initParams comes
// last, because it takes up the settings made before it. The result is true only when every call
// returned zero.
bool configure(const LameLibrary& lame, LameState state)
{
    return lame.setInSampleRate(state, WaveFormat::sampleRate) == 0
        && lame.setNumChannels(state, WaveFormat::channels) == 0
        && lame.setOutSampleRate(state, Mp3Encoder::outputSampleRate) == 0
        && lame.setMode(state, LameLibrary::jointStereo) == 0 && lame.setVbr(state, LameLibrary::vbrOff) == 0
        && lame.setBitRate(state, Mp3Encoder::bitRateKbps) == 0 && lame.setOriginal(state, 1) == 0
        && lame.setErrorProtection(state, 0) == 0 && lame.setExtension(state, 0) == 0
        && lame.setCopyright(state, 0) == 0 && lame.setWriteVbrTag(state, 1) == 0
        && lame.setDisableReservoir(state, 1) == 0 && lame.setStrictIso(state, 0) == 0
        && lame.setLowpassFrequency(state, Mp3Encoder::voiceLowpassHz) == 0 && lame.setFindReplayGain(state, 1) == 0
        && lame.initParams(state) == 0;
}

} // namespace

bool Mp3Encoder::fail(const QString& reason)
{
    m_error = reason;
    return false;
}

bool Mp3Encoder::encode(const QString& wavePath, const QString& mp3Path)
{
    m_error.clear();
    const LameLibrary* lame = LameLibrary::load();
    if (!lame)
        return fail(LameLibrary::loadError());

    QFile wave(wavePath);
    if (!wave.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Error opening %1: %2").arg(wavePath, wave.errorString()));
    // Reading the header leaves the file position just past it, so the loop below reads samples
    // only.
    if (!WaveFormat::dataSizeOf(wave.read(WaveFormat::headerSize)))
        return fail(QStringLiteral("%1 is not a recording's wave file").arg(wavePath));
    QSaveFile mp3(mp3Path);
    if (!mp3.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Error creating file %1: %2").arg(mp3Path, mp3.errorString()));
    // The recording is the user's: readable to the user alone from its first byte on.
    mp3.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const StatePointer state(lame->init(), StateCloser { lame });
    if (!state || !configure(*lame, state.get()))
        return fail(QStringLiteral("Error opening encoding stream"));

    // With 4608 frames of two 16-bit channels, one read asks for 18432 bytes; the output buffer
    // holds 4608 * 5 / 4 + 7200 = 12960 bytes.
    std::vector<short> samples(std::size_t(chunkFrames) * WaveFormat::channels);
    std::vector<unsigned char> output(outputBufferSize(chunkFrames));
    const qint64 chunkBytes = qint64(samples.size() * sizeof(short));
    for (;;) {
        const qint64 got = wave.read(reinterpret_cast<char*>(samples.data()), chunkBytes);
        if (got < 0)
            return fail(QStringLiteral("Error reading %1: %2").arg(wavePath, wave.errorString()));
        // Only whole frames are encoded; trailing bytes of a read that do not fill a frame are not
        // passed on. A read with no whole frame ends the loop as the end of the file.
        const int frames = int(got / WaveFormat::blockAlign);
        if (frames == 0)
            break;
        const int produced
            = lame->encodeInterleaved(state.get(), samples.data(), frames, output.data(), int(output.size()));
        if (produced < 0)
            return fail(QStringLiteral("encoding failed (%1)").arg(produced));
        // `produced` may be zero while the encoder gathers samples for a frame; writing zero bytes
        // then matches and the loop goes on.
        if (mp3.write(reinterpret_cast<const char*>(output.data()), produced) != produced)
            return fail(QStringLiteral("Output file write error: %1").arg(mp3.errorString()));
    }
    // Pushes out the samples still held inside the encoder as its last frames.
    const int flushed = lame->flush(state.get(), output.data(), int(output.size()));
    if (flushed < 0)
        return fail(QStringLiteral("flushing the encoder failed (%1)").arg(flushed));
    if (mp3.write(reinterpret_cast<const char*>(output.data()), flushed) != flushed)
        return fail(QStringLiteral("Output file write error: %1").arg(mp3.errorString()));

    // The encoder kept the first frame free for the information tag; it is written there now.
    unsigned char tag[maxTagFrame];
    const size_t tagSize = lame->lameTagFrame(state.get(), tag, sizeof tag);
    // Zero means no tag was made; a size larger than the buffer is refused as well.
    if (tagSize == 0 || tagSize > sizeof tag)
        return fail(QStringLiteral("the information tag could not be made"));
    if (!mp3.seek(0) || mp3.write(reinterpret_cast<const char*>(tag), qint64(tagSize)) != qint64(tagSize))
        return fail(QStringLiteral("Output file write error: %1").arg(mp3.errorString()));
    // Only commit() puts the finished file at `mp3Path`; until then an existing file there stays
    // untouched.
    if (!mp3.commit())
        return fail(QStringLiteral("Output file write error: %1").arg(mp3.errorString()));
    return true;
}
