#pragma once

// Converts a Word document (".doc", ".docx" or ".odt") into one HTML page with LibreOffice
// ("soffice --headless --convert-to html"), run with a profile of its own. Blocking; any thread, one
// conversion per call; at most ConversionSlot::size conversions of the process run at once, the others
// wait their turn (a stop request ends the wait). The page is written to the output path and its
// pictures into a folder beside it (output path without ".htm" + "_files"), which the page refers to.
// Either everything is in place or nothing is: on any failure the output path, the pictures folder
// and the work files are removed and the reason is told. LibreOffice dies with the process that
// started it, however that one ends.
#include <QString>

#include <functional>

class WordConverter {
public:
    struct Result {
        bool converted = false;
        QString error; // empty when converted
        QString outputPath; // the page, when converted
    };
    using StopRequested = std::function<bool()>;

    static constexpr int timeoutMilliseconds = 60000;

    // `workFolder` holds the work files and the profiles (the item's cache folder). A stop request or
    // the time-out (counted from the conversion's start, not from its wait) kills LibreOffice.
    static Result convert(const QString& documentPath, const QString& outputPath, const QString& workFolder,
        const StopRequested& stopRequested, int timeout = timeoutMilliseconds);
    // The same into a new ".htm" file of `cacheFolder`, named once the conversion's turn has come.
    static Result convertIntoCache(const QString& documentPath, const QString& cacheFolder,
        const StopRequested& stopRequested, int timeout = timeoutMilliseconds);

    static QString picturesFolder(const QString& outputPath);

private:
    static Result convertWith(const QString& documentPath, const std::function<QString()>& makeOutput,
        const QString& workFolder, const StopRequested& stopRequested, int timeout);
    static Result run(const QString& soffice, const QString& documentPath, const QString& outputPath,
        const QString& profilePath, const QString& workPath, const StopRequested& stopRequested, int timeout);
    static Result movePage(const QString& pagePath, const QString& outputPath);
};
