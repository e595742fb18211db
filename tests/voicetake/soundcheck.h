#pragma once

// What the tests measure in sound: wave files decoded from MP3 with mpg123, their format, length and
// strongest frequency. Plain functions over files the test made.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <complex>
#include <vector>

namespace SoundCheck {

struct Decoded {
    int sampleRate = 0;
    int channels = 0;
    std::vector<qint16> left; // the first channel's samples
};

// Decodes `mp3Path` with mpg123 into a wave file beside it and reads it; empty on failure.
inline Decoded decodeMp3(const QString& mp3Path)
{
    Decoded decoded;
    const QString wavePath = mp3Path + QStringLiteral(".decoded.wav");
    QProcess mpg123;
    mpg123.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mpg123.start(QStringLiteral("mpg123"), { QStringLiteral("-q"), QStringLiteral("-w"), wavePath, mp3Path });
    if (!mpg123.waitForFinished(60000) || mpg123.exitCode() != 0)
        return decoded;
    QFile wave(wavePath);
    if (!wave.open(QIODevice::ReadOnly))
        return decoded;
    const QByteArray bytes = wave.readAll();
    // mpg123 writes the canonical header: format fields at 22 and 24, samples from "data" on.
    const qsizetype data = bytes.indexOf("data");
    if (bytes.size() < 44 || data < 0)
        return decoded;
    decoded.channels = qFromLittleEndian<quint16>(bytes.constData() + 22);
    decoded.sampleRate = int(qFromLittleEndian<quint32>(bytes.constData() + 24));
    const qint16* samples = reinterpret_cast<const qint16*>(bytes.constData() + data + 8);
    const qsizetype count = (bytes.size() - data - 8) / 2;
    for (qsizetype i = 0; i + decoded.channels <= count; i += decoded.channels)
        decoded.left.push_back(samples[i]);
    return decoded;
}

// The strongest frequency of `samples` (a Hann-windowed DFT over the middle 16384 samples).
inline double strongestFrequency(const std::vector<qint16>& samples, int sampleRate)
{
    constexpr std::size_t size = 16384;
    if (samples.size() < size)
        return 0;
    const std::size_t start = (samples.size() - size) / 2;
    std::vector<std::complex<double>> values(size);
    for (std::size_t i = 0; i < size; ++i)
        values[i] = samples[start + i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(size - 1)));
    // Iterative radix-2 transform.
    for (std::size_t i = 1, j = 0; i < size; ++i) {
        std::size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(values[i], values[j]);
    }
    for (std::size_t length = 2; length <= size; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(length));
        for (std::size_t i = 0; i < size; i += length) {
            std::complex<double> w(1);
            for (std::size_t k = 0; k < length / 2; ++k, w *= step) {
                const std::complex<double> even = values[i + k];
                const std::complex<double> odd = values[i + k + length / 2] * w;
                values[i + k] = even + odd;
                values[i + k + length / 2] = even - odd;
            }
        }
    }
    std::size_t best = 1;
    for (std::size_t i = 1; i < size / 2; ++i) {
        if (std::abs(values[i]) > std::abs(values[best]))
            best = i;
    }
    return double(best) * sampleRate / double(size);
}

} // namespace SoundCheck
