/*
 * Runs WordConverter on the worker thread, keeps its output path and error, then posts the result
 * to the receiver.
 */
#include "conversionworker.h"

#include "controls/controlnotice.h"
#include "wordconverter.h"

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
    // Stopping the thread makes this callback answer true, which ends the conversion.
    const WordConverter::Result result
        = WordConverter::convertIntoCache(m_documentPath, m_folderCache, [this] { return m_thread.stopRequested(); });
    if (result.converted)
        m_outputPath = result.outputPath;
    // Copied whether or not the conversion succeeded; the output path is kept only on success.
    m_error = result.error;
    // The receiver outlives this thread: its owner joins the thread before it goes.
    ControlNotice::postConversionDone(m_receiver, m_ticket,
        result.converted ? ControlNotice::Conversion::Converted : ControlNotice::Conversion::Failed);
}
