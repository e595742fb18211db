// voicetake: the Vistrel voice recorder, one per desktop. Records from the default sound source,
// encodes to MP3 and hands the file to the agent for upload.
#include "facilities/displayguard.h"
#include "recorderbus.h"
#include "recorderwindow.h"
#include "voicestrings.h"

#include <QApplication>

#include <optional>

int main(int argc, char* argv[])
{
    std::optional<QApplication> started;
    {
        const DisplayGuard guard(VoiceStrings::text(VoiceStrings::NoDisplay).toLocal8Bit());
        started.emplace(argc, argv);
    }
    RecorderBus bus;
    if (bus.isConnected() && !bus.claim()) {
        // Another recorder runs: it comes to the front and this start ends.
        bus.askOwnerToRaise();
        return 0;
    }
    RecorderWindow window;
    QObject::connect(&bus, &RecorderBus::raiseRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.exec();
    return 0;
}
