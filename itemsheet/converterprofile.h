#pragma once

// A LibreOffice profile folder that only this conversion uses while it runs: the first free one of
// a small pool under the work folder, locked for the life of this object and kept afterwards, so a
// later conversion starts warm. A running LibreOffice of the user, with its own profile, is never
// asked to convert. Any thread; a pool with no free profile gives an empty path.
#include <QLockFile>
#include <QString>

#include <memory>

class ConverterProfile {
public:
    explicit ConverterProfile(const QString& workFolder);

    // Absolute path of the profile folder; empty when none could be locked or made.
    QString path() const { return m_path; }

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
};
