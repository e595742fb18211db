// Stands in for a browser, for xdg-open and for xdg-settings in the browser launcher's tests,
// depending on the name it is started by.
//
// As xdg-settings it prints $VISTREL_FAKE_DEFAULT_BROWSER (failing when that is empty), or hangs
// when $VISTREL_FAKE_SETTINGS_HANG is set. As anything else it writes its arguments, NUL-separated
// and program first, to $VISTREL_FAKE_RECORD_DIR/<pid>.rec. When $VISTREL_FAKE_BROWSER_HOLD names
// a file, it then stays until that file exists or the record folder is gone, a minute at most.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

int actAsSettings()
{
    if (!environment("VISTREL_FAKE_SETTINGS_HANG").empty())
        std::this_thread::sleep_for(std::chrono::minutes(1));
    const std::string browser = environment("VISTREL_FAKE_DEFAULT_BROWSER");
    if (browser.empty())
        return 2;
    std::cout << browser << '\n';
    return 0;
}

int actAsBrowser(int argc, char** argv)
{
    const std::filesystem::path folder = environment("VISTREL_FAKE_RECORD_DIR");
    const std::string name = std::to_string(getpid());
    {
        std::ofstream record(folder / (name + ".tmp"), std::ios::binary);
        for (int i = 0; i < argc; ++i)
            record << argv[i] << '\0';
        if (!record)
            return 1;
    }
    std::filesystem::rename(folder / (name + ".tmp"), folder / (name + ".rec"));

    const std::string hold = environment("VISTREL_FAKE_BROWSER_HOLD");
    if (hold.empty())
        return 0;
    // A browser outlives its starter; it must not keep the test runner's output open meanwhile.
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    for (int i = 0; i < 600 && !std::filesystem::exists(hold) && std::filesystem::exists(folder); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 0 && std::filesystem::path(argv[0]).filename() == "xdg-settings")
        return actAsSettings();
    return actAsBrowser(argc, argv);
}
