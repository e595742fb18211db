/*
 * Runs ConfigCommand on the arguments after the program name and returns its exit code.
 */
#include "vistrelconfig/configcommand.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return ConfigCommand().run(QCoreApplication::arguments().mid(1), out, err);
}
