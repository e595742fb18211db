#pragma once

// One capture at a time per user: a lock on a file in the user's runtime folder, held while the
// object lives (or until release()) and given back by the system when the process ends, however it
// ends. Used on one thread; acquire() is false when another capture holds it.
#include <QString>

class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath = defaultLockPath());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool acquire();
    void release();

    static QString defaultLockPath();

private:
    QString m_path;
    int m_fd = -1;
};
