#pragma once

// The desktop's default sound source through the PulseAudio client library (PipeWire desktops serve
// it through their Pulse server), in the recorder's format. Owns its server connection; opened on one
// thread, then read on any one thread at a time. Failures carry the server's reason.
#include <QString>

struct pa_simple;

class PulseAudioInput {
public:
    // Why a source could not be opened; each has its own text in the recorder's string table.
    enum class Failure { None, NoServer, NoSource, AccessRefused, Other };

    PulseAudioInput() = default;
    ~PulseAudioInput();
    PulseAudioInput(const PulseAudioInput&) = delete;
    PulseAudioInput& operator=(const PulseAudioInput&) = delete;

    // Connects to the default source; false with failure() and reason() when that fails.
    bool open();
    // Fills `data` with the next `size` bytes of samples, waiting for them; false on a lost server.
    bool read(char* data, qint64 size);

    Failure failure() const { return m_failure; }
    QString reason() const { return m_reason; }

    // How many bytes one read should ask for: a twentieth of a second.
    static qint64 chunkSize();

private:
    void fail(int error);

    pa_simple* m_stream = nullptr;
    Failure m_failure = Failure::None;
    QString m_reason;
};
