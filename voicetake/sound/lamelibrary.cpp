/*
 * Opens the LAME library once per process under a lock and fills a LameLibrary table of function
 * pointers from it. One static record keeps the environment value the library was loaded for, the
 * library handle, the table and the last error. A later load() returns the same table only while
 * the library is loaded, the last attempt found no error and the variable is unchanged; otherwise
 * it starts over. loadError() reads that error under the same lock.
 */
#include "sound/lamelibrary.h"

#include <QLibrary>
#include <QMutex>

namespace {

constexpr int lameVersion = 0;

// Looks the name up and casts the address to the pointer's type; only the first missing name is
// kept in `missing`, so the error names one function.
template <typename Function> bool resolve(QLibrary& library, const char* name, Function& function, QString& missing)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function && missing.isEmpty())
        missing = QStringLiteral("%1 has no function %2").arg(library.fileName(), QLatin1StringView(name));
    return function != nullptr;
}

struct Loaded {
    QString chosen; // the variable's value the library was loaded for
    QLibrary file;
    LameLibrary library;
    QString error;
};

// Guards the static record for both load() and loadError(), so first uses on several threads load
// only once.
QMutex loadLock;

// The library of the process, with what its last load found.
Loaded& loaded()
{
    static Loaded once;
    return once;
}

} // namespace

const LameLibrary* LameLibrary::load()
{
    QMutexLocker locker(&loadLock);
    Loaded& state = loaded();
    const QString chosen = qEnvironmentVariable("VISTREL_LAME_LIBRARY");
    if (state.file.isLoaded() && state.error.isEmpty() && state.chosen == chosen)
        return &state.library;
    state.chosen = chosen;
    // Clears every pointer of an earlier load before the new lookups.
    state.library = LameLibrary();
    // With no variable, QLibrary makes the versioned platform name from "mp3lame" and 0
    // (libmp3lame.so.0 on Linux); a set variable is used as the file name as it stands.
    if (chosen.isEmpty())
        state.file.setFileNameAndVersion(QStringLiteral("mp3lame"), lameVersion);
    else
        state.file.setFileName(chosen);
    if (!state.file.load()) {
        state.error = QStringLiteral("the MP3 encoder could not be loaded: %1").arg(state.file.errorString());
        return nullptr;
    }
    QString missing;
    {
        QLibrary& f = state.file;
        LameLibrary& l = state.library;
        resolve(f, "get_lame_version", l.version, missing);
        resolve(f, "lame_init", l.init, missing);
        resolve(f, "lame_close", l.close, missing);
        resolve(f, "lame_set_in_samplerate", l.setInSampleRate, missing);
        resolve(f, "lame_set_num_channels", l.setNumChannels, missing);
        resolve(f, "lame_set_out_samplerate", l.setOutSampleRate, missing);
        resolve(f, "lame_set_mode", l.setMode, missing);
        resolve(f, "lame_set_brate", l.setBitRate, missing);
        resolve(f, "lame_set_VBR", l.setVbr, missing);
        resolve(f, "lame_set_original", l.setOriginal, missing);
        resolve(f, "lame_set_error_protection", l.setErrorProtection, missing);
        resolve(f, "lame_set_extension", l.setExtension, missing);
        resolve(f, "lame_set_copyright", l.setCopyright, missing);
        resolve(f, "lame_set_bWriteVbrTag", l.setWriteVbrTag, missing);
        resolve(f, "lame_set_disable_reservoir", l.setDisableReservoir, missing);
        resolve(f, "lame_set_strict_ISO", l.setStrictIso, missing);
        resolve(f, "lame_set_lowpassfreq", l.setLowpassFrequency, missing);
        resolve(f, "lame_set_findReplayGain", l.setFindReplayGain, missing);
        resolve(f, "lame_init_params", l.initParams, missing);
        resolve(f, "lame_encode_buffer_interleaved", l.encodeInterleaved, missing);
        resolve(f, "lame_encode_flush", l.flush, missing);
        resolve(f, "lame_get_lametag_frame", l.lameTagFrame, missing);
    }
    // A library lacking any function is unloaded and null returned, so the next call tries again
    // instead of handing out a partial table.
    state.error = missing.isEmpty() ? QString() : QStringLiteral("the MP3 encoder is not usable: %1").arg(missing);
    if (!state.error.isEmpty()) {
        state.file.unload();
        return nullptr;
    }
    return &state.library;
}

QString LameLibrary::loadError()
{
    QMutexLocker locker(&loadLock);
    return loaded().error;
}
