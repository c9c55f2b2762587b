#pragma once

// main() for test programs that show QtWebEngine in QML (the browser scene): the engine's
// shared OpenGL context is prepared before the application object, as Qt requires, and
// `prepare` runs once the application exists (to register QML types, for instance).
// Scenarios declared with VELKARON_TEST_CHILD run before any of it, in their own process.
// The test program links Qt5::WebEngine. Headless runs set QTWEBENGINE_DISABLE_SANDBOX=1
// and QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu.

#include "childprocess.h"

#include <QApplication>
#include <QtTest>
#include <QtWebEngine/qtwebengineglobal.h>

#define VELKARON_WEBENGINE_TEST_MAIN(TestObject, prepare)                                \
    int main(int argc, char *argv[])                                                     \
    {                                                                                    \
        const int childExit = velkaron::test::runChildFromCommandLine(argc, argv);       \
        if (childExit >= 0)                                                              \
            return childExit;                                                            \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                      \
        QtWebEngine::initialize();                                                       \
        QApplication app(argc, argv);                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                         \
        prepare();                                                                       \
        TestObject tc;                                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                                       \
        return QTest::qExec(&tc, argc, argv);                                            \
    }
