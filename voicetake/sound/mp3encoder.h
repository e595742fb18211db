#pragma once

// Turns a recording's wave file into an MP3 file with the LAME encoder: 44100 Hz stereo 16-bit
// input, 22050 Hz joint stereo at a constant 128 kbit/s, the original flag set, no CRC, private or
// copyright flag, the bit reservoir off, and the information tag (with the track's ReplayGain, as
// the lame command line writes it) in the finished file. Stateless apart from the last error; runs
// on the caller's thread with memory bounded by two chunk buffers.
#include <QString>

class Mp3Encoder {
public:
    // Output of the recordings: the encoder resamples to this rate.
    static constexpr int outputSampleRate = 22050;
    static constexpr int bitRateKbps = 128;
    // The voice preset's 12 kHz low-pass; above this output's band, so the encoder's own band edge
    // (11 kHz) decides. The preset's other part, no short blocks, is left out: short blocks keep
    // speech's plosives free of pre-echo, and the output stays the same as the lame command line's.
    static constexpr int voiceLowpassHz = 12000;

    // Encodes `wavePath` into `mp3Path`; false with error() on any failure. The wave file stays in
    // every case; on failure nothing is left at `mp3Path` (an MP3 file already there stays as it was).
    bool encode(const QString& wavePath, const QString& mp3Path);
    QString error() const { return m_error; }

private:
    bool fail(const QString& reason);

    QString m_error;
};
