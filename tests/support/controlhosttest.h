#pragma once

// QTEST_MAIN for test programs that host an upload window or an editor: the application is prepared
// for the controls (ControlHost) before it is made, as the programs do.
#include "ui/controlhost.h"

#include <QApplication>
#include <QTest>

#define CONTROL_HOST_TEST_MAIN(TestObject)                                                                             \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        ControlHost::prepareApplication();                                                                             \
        QApplication app(argc, argv);                                                                                  \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
