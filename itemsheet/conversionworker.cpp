#include "conversionworker.h"

#include "controlnotice.h"
#include "uniquecachefile.h"
#include "wordconverter.h"

#include <QFileInfo>

ConversionWorker::ConversionWorker(
    const QString& documentPath, const QString& folderCache, QObject* receiver, qintptr ticket)
    : m_documentPath(documentPath)
    , m_folderCache(folderCache)
    , m_receiver(receiver)
    , m_ticket(ticket)
{
}

ConversionWorker::~ConversionWorker() { stopAndWait(); }

void ConversionWorker::start()
{
    m_thread.start([this] { run(); });
}

void ConversionWorker::stopAndWait() { m_thread.stop(); }

void ConversionWorker::run()
{
    const QString output = UniqueCacheFile::create(m_folderCache, QStringLiteral(".htm"), &m_error);
    if (output.isEmpty()) {
        ControlNotice::post(m_receiver, ControlNotice::ConversionDoneNotice, m_ticket, 0);
        return;
    }
    const QString workFolder = QFileInfo(output).absolutePath();
    const WordConverter::Result result
        = WordConverter::convert(m_documentPath, output, workFolder, [this] { return m_thread.stopRequested(); });
    if (result.converted)
        m_outputPath = output;
    m_error = result.error;
    // The receiver outlives this thread: its owner joins the thread before it goes.
    ControlNotice::post(m_receiver, ControlNotice::ConversionDoneNotice, m_ticket, result.converted ? 1 : 0);
}
