/*
 * Wraps a QFile that is created and written as text, either in the system 8-bit encoding or as
 * UTF-8 with a leading byte-order mark, and that can also be opened for raw reads. Call create
 * before writeText, and close afterwards.
 */
#include "core/utf8textfile.h"

#include <QStringEncoder>

Utf8TextFile::Utf8TextFile(const QString& path, Mode mode)
    : m_file(path)
    , m_mode(mode)
{
}

bool Utf8TextFile::create()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A failed mark closes the file again, so later writes fail and isOpen reports false.
    if (m_mode == Utf8WithBom && m_file.write("\xEF\xBB\xBF", 3) != 3) {
        m_file.close();
        return false;
    }
    return true;
}

bool Utf8TextFile::writeText(const QString& text)
{
    const QByteArray bytes = encoded(text);
    return m_file.isWritable() && m_file.write(bytes) == bytes.size();
}

bool Utf8TextFile::close()
{
    if (!m_file.isOpen())
        return true;
    // A file opened only for reading has nothing to flush.
    const bool flushed = !m_file.isWritable() || m_file.flush();
    m_file.close();
    return flushed && m_file.error() == QFileDevice::NoError;
}

bool Utf8TextFile::isOpen() const { return m_file.isOpen(); }

bool Utf8TextFile::openRead() { return m_file.exists() && m_file.open(QIODevice::ReadOnly); }

qint64 Utf8TextFile::size() const { return m_file.size(); }

qint64 Utf8TextFile::read(char* buffer, qint64 count) { return m_file.read(buffer, count); }

QByteArray Utf8TextFile::encoded(const QString& text) const
{
    if (m_mode == Utf8WithBom)
        return text.toUtf8();
    // QStringConverter::System is the locale's encoding.
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}
