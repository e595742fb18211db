/*
 * Reads framed messages from a non-blocking input on the event loop and writes framed answers with
 * blocking writes. A QSocketNotifier calls readAvailable, which feeds raw chunks to the framer and
 * lets deliver turn complete frames into signals; setReading pauses both, and close ends reading
 * once. Every loop checks m_reading and m_closed, so a slot that pauses or ends the channel during
 * a signal stops further delivery at once.
 */
#include "nativemessagechannel.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype readChunk = 256 * 1024;

} // namespace

int NativeMessageChannel::takeStandardOutput()
{
    // F_DUPFD_CLOEXEC returns the lowest free descriptor above 2, one that child processes do not
    // inherit; descriptor 1 is pointed at standard error only once that copy exists.
    const int own = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (own >= 0)
        dup2(STDERR_FILENO, STDOUT_FILENO);
    return own;
}

NativeMessageChannel::NativeMessageChannel(int inputFd, int outputFd, QObject* parent)
    : QObject(parent)
    , m_inputFd(inputFd)
    , m_outputFd(outputFd)
{
    fcntl(m_inputFd, F_SETFL, fcntl(m_inputFd, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(qintptr(m_inputFd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NativeMessageChannel::readAvailable);
}

NativeMessageChannel::~NativeMessageChannel()
{
    if (m_outputFd >= 0)
        ::close(m_outputFd);
}

bool NativeMessageChannel::send(const QJsonObject& message)
{
    const QByteArray frame = NativeMessageFramer::frame(message);
    qsizetype written = 0;
    // Retries on EINTR and carries on after short writes; a zero or failed write, or an output of
    // -1, gives false.
    while (m_outputFd >= 0 && written < frame.size()) {
        const ssize_t n = ::write(m_outputFd, frame.constData() + written, size_t(frame.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return written == frame.size();
}

void NativeMessageChannel::setReading(bool reading)
{
    m_reading = reading;
    if (m_closed)
        return;
    m_notifier->setEnabled(reading);
    if (reading)
        deliver(false);
}

void NativeMessageChannel::readAvailable()
{
    QByteArray chunk(readChunk, Qt::Uninitialized);
    while (m_reading && !m_closed) {
        const ssize_t n = ::read(m_inputFd, chunk.data(), size_t(chunk.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            // End of input (or a broken pipe): every complete message still counts, a partial frame
            // is dropped.
            deliver(true);
            close();
            return;
        }
        m_framer.feed(chunk.constData(), n);
        deliver(false);
    }
}

void NativeMessageChannel::deliver(bool all)
{
    while ((m_reading || all) && !m_closed) {
        const std::optional<NativeMessageFramer::Message> message = m_framer.next();
        if (!message)
            break;
        if (message->error.isEmpty())
            Q_EMIT messageReceived(message->object);
        else
            Q_EMIT badMessage(message->error);
    }
    // A broken framer is reported once and ends the channel; the m_closed check keeps a later call
    // from emitting it again.
    if (m_framer.isBroken() && !m_closed) {
        Q_EMIT badMessage(m_framer.brokenReason());
        close();
    }
}

void NativeMessageChannel::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_notifier->setEnabled(false);
    Q_EMIT closed();
}
