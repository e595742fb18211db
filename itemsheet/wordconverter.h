#pragma once

// Converts a Word document into one HTML page with LibreOffice ("soffice --headless --convert-to
// html"), run with a profile of its own. Blocking; any thread, one conversion per call. The page is
// written to the given output path and its pictures into a folder beside it (output path without
// ".htm" + "_files"), which the page refers to. Either everything is in place or nothing is: on any
// failure the output path, the pictures folder and the work files are removed and the reason is
// told.
#include <QString>

#include <functional>

class WordConverter {
public:
    struct Result {
        bool converted = false;
        QString error; // empty when converted
    };
    using StopRequested = std::function<bool()>;

    static constexpr int timeoutMilliseconds = 60000;

    // `workFolder` holds the work files and the profiles (the item's cache folder). A stop request or
    // the time-out kills LibreOffice.
    static Result convert(const QString& documentPath, const QString& outputPath, const QString& workFolder,
        const StopRequested& stopRequested, int timeout = timeoutMilliseconds);

    static QString picturesFolder(const QString& outputPath);

private:
    static Result run(const QString& documentPath, const QString& outputPath, const QString& workFolder,
        const StopRequested& stopRequested, int timeout);
    static Result movePage(const QString& pagePath, const QString& outputPath);
};
