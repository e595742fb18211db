#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

// Faults that tests ask the running service for (only with --test-faults):
//   upload faults   the next N answers of the upload end point lack "QZ-Result" (noresult, nothing stored),
//                   answer 500 with "QZ-Result" (status500, stored), come after M ms (delay, stored), or the
//                   connection is closed without an answer (close, nothing stored), is closed after the
//                   chunk was stored (lost), or the process kills itself with SIGKILL between writing the
//                   chunk and recording it (crash); the first M answers after the request pass untouched;
//   operation fault a named operation answers a fault with a given text, N times or until reset;
//   last request    the raw body of the last web-service request.
class FaultInjector {
public:
    enum class UploadFault { None, NoResult, Status500, Delay, Close, Lost, Crash };
    struct UploadDirective {
        UploadFault fault = UploadFault::None;
        int delayMs = 0;
    };

    // False for an unknown mode name.
    bool setUploadFaults(const QString& mode, int count, int delayMs, int after = 0);
    UploadDirective takeUploadFault();

    // A negative count keeps the fault until reset(); a count of 0 removes it.
    void setOperationFault(const QString& operation, const QString& text, int count);
    std::optional<QString> takeOperationFault(const QString& operation);

    void recordRequest(const QByteArray& body);
    QByteArray lastRequest() const;

    void reset();

private:
    struct OperationFault {
        QString text;
        int remaining = 0;
    };

    mutable std::mutex m_mutex;
    UploadDirective m_upload;
    int m_uploadRemaining = 0;
    int m_uploadPassing = 0;
    QHash<QString, OperationFault> m_operations;
    QByteArray m_lastRequest;
};
