/*
 * Writes and checks the canonical 44-byte header of the recorder's one sound format. header()
 * zero-fills a buffer, then stores the three tags and every numeric field, little-endian, at the
 * fixed offsets of the Offset enum. dataSizeOf() reads the same offsets back and accepts a header
 * only when its tags and format fields match the constants of WaveFormat.
 */
#include "sound/waveformat.h"

#include <QtEndian>

namespace {

constexpr quint16 pcmFormat = 1;
constexpr quint32 fmtChunkSize = 16;

void putLe32(QByteArray& bytes, qsizetype at, quint32 value) { qToLittleEndian(value, bytes.data() + at); }
void putLe16(QByteArray& bytes, qsizetype at, quint16 value) { qToLittleEndian(value, bytes.data() + at); }
quint32 le32(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }
quint16 le16(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); }

// Where each field of the canonical header lies.
enum Offset : qsizetype {
    RiffTag = 0,
    RiffSize = 4,
    WaveTag = 8,
    FmtTag = 12,
    FmtSize = 16,
    FormatTag = 20,
    Channels = 22,
    SampleRate = 24,
    ByteRate = 28,
    BlockAlign = 32,
    BitsPerSample = 34,
    DataTag = 36,
    DataSize = 40,
};

} // namespace

QByteArray WaveFormat::header(qint64 dataSize)
{
    QByteArray bytes(headerSize, '\0');
    bytes.replace(RiffTag, 4, "RIFF");
    // One write covers both the WAVE tag and the fmt chunk's tag, which lie back to back at bytes
    // 8 to 15.
    bytes.replace(WaveTag, 8, "WAVEfmt ");
    bytes.replace(DataTag, 4, "data");
    // The RIFF size counts everything after its own first 8 bytes: one second of sound, 176400
    // bytes of data, gives 176436.
    putLe32(bytes, RiffSize, quint32(dataSize + headerSize - 8));
    putLe32(bytes, FmtSize, fmtChunkSize);
    putLe16(bytes, FormatTag, pcmFormat);
    putLe16(bytes, Channels, channels);
    putLe32(bytes, SampleRate, sampleRate);
    putLe32(bytes, ByteRate, bytesPerSecond);
    putLe16(bytes, BlockAlign, blockAlign);
    putLe16(bytes, BitsPerSample, bitsPerSample);
    putLe32(bytes, DataSize, quint32(dataSize));
    return bytes;
}

std::optional<qint64> WaveFormat::dataSizeOf(const QByteArray& bytes)
{
    if (bytes.size() < headerSize || !bytes.startsWith("RIFF") || bytes.mid(WaveTag, 8) != "WAVEfmt "
        || bytes.mid(DataTag, 4) != "data" || le32(bytes, FmtSize) != fmtChunkSize
        || le16(bytes, FormatTag) != pcmFormat || le16(bytes, Channels) != channels
        || le32(bytes, SampleRate) != quint32(sampleRate) || le16(bytes, BitsPerSample) != bitsPerSample
        || le16(bytes, BlockAlign) != blockAlign)
        return std::nullopt;
    // The 32-bit field widens to qint64 without a sign, so sizes up to 4294967295 come back as
    // written.
    return qint64(le32(bytes, DataSize));
}
