#pragma once

// The LAME MP3 encoder library, opened at run time ("libmp3lame.so.0"; VISTREL_LAME_LIBRARY, when
// set, names another file: tests name a missing one). Loaded on first use and kept; a library that
// cannot be loaded is tried again on the next use. Its functions may be called from any thread, on
// one encoder state at a time.
#include <QString>

struct lame_global_struct;
using LameState = lame_global_struct*;

class LameLibrary {
public:
    // Null when the library cannot be loaded or lacks a function; loadError() then says why.
    static const LameLibrary* load();
    static QString loadError();

    // The library's mode number for joint stereo.
    static constexpr int jointStereo = 1;
    // Constant bit rate (variable bit rate off).
    static constexpr int vbrOff = 0;

    const char* (*version)() = nullptr;
    LameState (*init)() = nullptr;
    int (*close)(LameState) = nullptr;
    int (*setInSampleRate)(LameState, int) = nullptr;
    int (*setNumChannels)(LameState, int) = nullptr;
    int (*setOutSampleRate)(LameState, int) = nullptr;
    int (*setMode)(LameState, int) = nullptr;
    int (*setBitRate)(LameState, int) = nullptr;
    int (*setVbr)(LameState, int) = nullptr;
    int (*setOriginal)(LameState, int) = nullptr;
    int (*setErrorProtection)(LameState, int) = nullptr;
    int (*setExtension)(LameState, int) = nullptr;
    int (*setCopyright)(LameState, int) = nullptr;
    int (*setWriteVbrTag)(LameState, int) = nullptr;
    int (*setDisableReservoir)(LameState, int) = nullptr;
    int (*setStrictIso)(LameState, int) = nullptr;
    int (*setLowpassFrequency)(LameState, int) = nullptr;
    int (*setFindReplayGain)(LameState, int) = nullptr;
    int (*initParams)(LameState) = nullptr;
    int (*encodeInterleaved)(LameState, short* pcm, int samplesPerChannel, unsigned char* out, int outSize) = nullptr;
    int (*flush)(LameState, unsigned char* out, int outSize) = nullptr;
    size_t (*lameTagFrame)(LameState, unsigned char* out, size_t outSize) = nullptr;
};
