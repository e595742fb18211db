// The address book reader on 16 MB inputs: an ordinary export of many cards (the baseline), and the
// shapes that once took quadratic time or a gigabyte of memory (quoted-printable soft breaks after a
// long parameter head, an address of repeated "mailto:", a head of millions of empty parameters, a
// card of many short addresses). Each input is read in a process of its own, so its peak memory is
// its own; prints time, peak memory added over the process before reading, and the time ratio to the
// baseline.
#include "core/vcardreader.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qsizetype inputSize = VCardReader::maxBytes;

QByteArray repeatedTo(const QByteArray& head, const QByteArray& piece, const QByteArray& tail)
{
    // Made in place in one buffer, so that making it raises the peak by its size only.
    QByteArray data;
    data.reserve(inputSize);
    data += head;
    while (data.size() + piece.size() + tail.size() <= inputSize)
        data += piece;
    data += tail;
    return data;
}

struct Input {
    const char* name;
    std::function<QByteArray()> make;
};

const std::vector<Input> inputs {
    { "ordinary export (baseline)",
        [] {
            return repeatedTo({},
                "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Example\r\nN:Example;Ann;;;\r\n"
                "EMAIL;TYPE=INTERNET,HOME:ann@example.org\r\nTEL;TYPE=CELL:+44 20 7946 0000\r\nEND:VCARD\r\n",
                {});
        } },
    { "soft breaks after a long parameter head",
        [] {
            return repeatedTo(
                "BEGIN:VCARD\nEMAIL;ENCODING=QUOTED-PRINTABLE;X-" + QByteArray(inputSize / 4, 'A') + ":a@b=\n", "=\n",
                "c\nEND:VCARD\n");
        } },
    { "an address of repeated mailto:",
        [] { return repeatedTo("BEGIN:VCARD\nEMAIL:", "mailto:", "a@b\nEND:VCARD\n"); } },
    { "EMAIL;;;...;:a@b", [] { return repeatedTo("BEGIN:VCARD\nEMAIL", ";", ":a@b\nEND:VCARD\n"); } },
    { "one card of many addresses", [] { return repeatedTo("BEGIN:VCARD\n", "EMAIL:a@b\n", "END:VCARD\n"); } },
};

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Measure {
    double seconds = 0;
    long peakAddedKb = 0;
};

// Makes the input and reads it in a child process; the child reports its time and peak growth.
bool measure(const Input& input, Measure& result)
{
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const QByteArray data = input.make();
        const long before = peakKilobytes();
        QElapsedTimer timer;
        timer.start();
        const auto contacts = VCardReader::read(data);
        Measure own { timer.nsecsElapsed() / 1e9, peakKilobytes() - before };
        const bool written = write(channel[1], &own, sizeof own) == sizeof own;
        _exit(written && contacts.size() >= 0 ? 0 : 1);
    }
    close(channel[1]);
    const bool read = ::read(channel[0], &result, sizeof result) == sizeof result;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}

int main()
{
    std::printf("bench_vcard: VCardReader::read of %lld MB inputs\n", static_cast<long long>(inputSize >> 20));
    double baseline = 0;
    bool ok = true;
    for (const Input& input : inputs) {
        Measure result;
        if (!measure(input, result)) {
            std::printf("  %-42s failed\n", input.name);
            ok = false;
            continue;
        }
        if (baseline == 0)
            baseline = result.seconds;
        std::printf("  %-42s %7.3f s  peak +%5ld MB (%.1f x input)  ratio to baseline %.2f\n", input.name,
            result.seconds, result.peakAddedKb / 1024, double(result.peakAddedKb) * 1024 / double(inputSize),
            baseline > 0 ? result.seconds / baseline : 0.0);
    }
    return ok ? 0 : 1;
}
