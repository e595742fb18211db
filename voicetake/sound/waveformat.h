#pragma once

// The one sound format the recorder uses and the canonical 44-byte RIFF header of its wave files.
// Values and pure functions only: nothing is owned, any thread may call, nothing throws.
#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace WaveFormat {

inline constexpr int channels = 2;
inline constexpr int sampleRate = 44100;
inline constexpr int bitsPerSample = 16;
inline constexpr int blockAlign = channels * bitsPerSample / 8; // bytes of one sample of both channels
inline constexpr int bytesPerSecond = sampleRate * blockAlign;
inline constexpr int headerSize = 44;
// The RIFF sizes are 32-bit: the longest sample data a wave file can hold, in whole blocks.
inline constexpr qint64 maxDataSize = (0xFFFFFFFFLL - (headerSize - 8)) / blockAlign * blockAlign;

// The header of a wave file of this format holding `dataSize` bytes of samples (at most maxDataSize).
QByteArray header(qint64 dataSize);

// The sample data size a header announces, or nothing when `bytes` is not the canonical header of
// this format (PCM, 2 channels, 44100 Hz, 16 bits).
std::optional<qint64> dataSizeOf(const QByteArray& bytes);

} // namespace WaveFormat
