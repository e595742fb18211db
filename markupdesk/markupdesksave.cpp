// markupdesk-save ADDRESS FILE: loads a page (a web address or a local file) in a hidden editing
// surface and saves it as a morsel, FILE and its "_files" folder, printing the progress. Exit status 0
// when saved; 1 with the reason otherwise, leaving no half-written morsel behind.
#include "dezirorhtmlview.h"
#include "markupdeskids.h"
#include "morselsaver.h"
#include "ui/controlhost.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QUrl>

namespace {

int failWith(const QString& reason)
{
    QTextStream(stderr) << "markupdesk-save: " << reason << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    ControlHost::prepareApplication();
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return failWith(QStringLiteral("usage: markupdesk-save ADDRESS FILE"));
    const QString address = arguments.at(1);
    const QString file = QFileInfo(arguments.at(2)).absoluteFilePath();
    const bool isWebAddress = QUrl(address).scheme().startsWith(QLatin1String("http"));

    QTextStream out(stdout);
    DezirorHTMLView view;
    view.resize(1024, 768);
    QObject::connect(&view, &DezirorHTMLView::loadFailed, &app, [](const QString& reason) {
        failWith(reason);
        QCoreApplication::exit(1);
    });
    QObject::connect(&view, &DezirorHTMLView::OnSaveProgress, &app,
        [&out](int percent, const QString& status) { out << percent << "% " << status << Qt::endl; });
    QObject::connect(
        &view, &DezirorHTMLView::resourceSkipped, &app, [&out](const QString& skipped, const QString& reason) {
            out << "skipped " << skipped << ": " << reason << Qt::endl;
        });
    QObject::connect(&view, &DezirorHTMLView::saveFinished, &app, [&file](bool ok, const QString& reason) {
        if (!ok)
            failWith(reason);
        else
            QTextStream(stdout) << "saved " << file << Qt::endl;
        QCoreApplication::exit(ok ? 0 : 1);
    });
    QObject::connect(&view, &DezirorHTMLView::OnEndLoad, &app, [&] {
        view.setSourceURL(isWebAddress ? address : QString());
        if (!view.SaveAs(file, isWebAddress)) {
            failWith(QStringLiteral("%1 cannot be saved: the folder %2 cannot be made")
                         .arg(file, MorselSaver::companionFolder(file)));
            QCoreApplication::exit(1);
        }
    });
    view.GotoURL(address, true, false, true, false, {});
    return app.exec();
}
