/*
 * Reads one password line from a stream, hiding its echo when the stream is a terminal, and stores
 * it with the given e-mail in the saved credentials with automatic sign-in switched on. The other
 * stored fields are loaded first, so saving keeps them.
 */
#include "startup/credentialscommand.h"

#include "service/credentials.h"

#include <QByteArray>

#include <termios.h>
#include <unistd.h>

namespace {

// Keeps a typed password off the screen; restores the terminal when done.
class HiddenEcho {
public:
    explicit HiddenEcho(int fd)
        : m_fd(fd)
    {
        // Echo is changed only on a terminal whose settings could be read. For a pipe or a file
        // nothing changes, and the destructor restores nothing.
        m_active = isatty(fd) && tcgetattr(fd, &m_saved) == 0;
        if (!m_active)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH drops input typed before the switch, so it cannot end up in the password.
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ~HiddenEcho()
    {
        if (m_active)
            tcsetattr(m_fd, TCSAFLUSH, &m_saved);
    }
    HiddenEcho(const HiddenEcho&) = delete;
    HiddenEcho& operator=(const HiddenEcho&) = delete;
    bool isActive() const { return m_active; }

private:
    int m_fd;
    termios m_saved {};
    bool m_active = false;
};

} // namespace

int CredentialsCommand::run(const QString& email, std::FILE* input, std::FILE* errors)
{
    const QString password = readPassword(input, errors);
    if (password.isEmpty()) {
        std::fputs("deskagent: no password on standard input; nothing stored\n", errors);
        return 2;
    }
    Credentials credentials;
    credentials.load();
    credentials.setEmail(email);
    credentials.setPassword(password);
    credentials.setAutoLogin(true);
    if (!credentials.save()) {
        std::fputs("deskagent: the credentials could not be stored (is the keyring running and unlocked?)\n", errors);
        return 1;
    }
    return 0;
}

QString CredentialsCommand::readPassword(std::FILE* input, std::FILE* errors)
{
    const HiddenEcho hidden(fileno(input));
    if (hidden.isActive())
        std::fputs("Password: ", errors);
    QByteArray line;
    // Reading stops at the first newline or at end of input. A stream with no data, or an empty
    // first line, gives an empty password, which run reports with exit code 2.
    for (int c = std::fgetc(input); c != EOF && c != '\n'; c = std::fgetc(input))
        line.append(char(c));
    if (hidden.isActive())
        std::fputs("\n", errors);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    // The raw bytes are overwritten with zeros before the buffer is released; only the returned
    // QString keeps the password.
    line.fill('\0');
    return password;
}
