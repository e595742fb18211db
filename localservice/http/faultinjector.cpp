/*
 * Holds the test faults behind one mutex, so request threads and the control routes can set and
 * consume them at the same time. Upload faults are a single shared directive with a remaining
 * count and a number of requests to let through first. Operation faults are kept per operation
 * name, each with its own count. The last request body is kept as a plain copy.
 */
#include "http/faultinjector.h"

bool FaultInjector::setUploadFaults(const QString& mode, int count, int delayMs, int after)
{
    static const QHash<QString, UploadFault> modes {
        { QStringLiteral("noresult"), UploadFault::NoResult },
        { QStringLiteral("status500"), UploadFault::Status500 },
        { QStringLiteral("delay"), UploadFault::Delay },
        { QStringLiteral("close"), UploadFault::Close },
        { QStringLiteral("lost"), UploadFault::Lost },
        { QStringLiteral("crash"), UploadFault::Crash },
    };
    const auto it = modes.constFind(mode);
    if (it == modes.cend())
        return false;
    std::lock_guard lock(m_mutex);
    // Negative arguments are clamped to zero. A count of 0 arms nothing, because takeUploadFault
    // then returns the default directive.
    m_upload = { it.value(), qMax(0, delayMs) };
    m_uploadRemaining = qMax(0, count);
    m_uploadPassing = qMax(0, after);
    return true;
}

FaultInjector::UploadDirective FaultInjector::takeUploadFault()
{
    std::lock_guard lock(m_mutex);
    if (m_uploadRemaining <= 0)
        return {};
    // Passed requests do not use up the count. Example: with count 2 and after 1, the first upload
    // passes, the second and third get the fault, and the fourth passes.
    if (m_uploadPassing > 0) {
        --m_uploadPassing;
        return {};
    }
    --m_uploadRemaining;
    return m_upload;
}

void FaultInjector::setOperationFault(const QString& operation, const QString& text, int count)
{
    std::lock_guard lock(m_mutex);
    // Any other count, negative included, replaces an existing entry for the same name.
    if (count == 0)
        m_operations.remove(operation);
    else
        m_operations.insert(operation, { text, count });
}

std::optional<QString> FaultInjector::takeOperationFault(const QString& operation)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_operations.find(operation);
    if (it == m_operations.end())
        return std::nullopt;
    const QString text = it->text;
    // A negative remaining never reaches zero, so that fault stays until reset or a count-0 call.
    // An entry set with count 3 is erased on its third take.
    if (it->remaining > 0 && --it->remaining == 0)
        m_operations.erase(it);
    return text;
}

void FaultInjector::recordRequest(const QByteArray& body)
{
    std::lock_guard lock(m_mutex);
    m_lastRequest = body;
}

QByteArray FaultInjector::lastRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_lastRequest;
}

void FaultInjector::reset()
{
    std::lock_guard lock(m_mutex);
    m_upload = {};
    m_uploadRemaining = 0;
    m_uploadPassing = 0;
    m_operations.clear();
    m_lastRequest.clear();
}
