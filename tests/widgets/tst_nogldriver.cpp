#include "childprocess.h"
#include "shownwidget.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRegularExpression>
#include <QtTest>
#include <QtWebEngine/qtwebengineglobal.h>

#include <cstdio>

/*
 * The test programs draw without OpenGL: widgets paint in software, Qt Quick takes its
 * software renderer and the browser engine runs without GPU. Yet with DISPLAY set (the tests'
 * Xvfb) the offscreen platform opens the display for GLX and the xcb platform loads its GL
 * integration, which pulls the machine's GL driver into the process. Such a driver may keep
 * memory of its own past its unloading, which the leak checker blames on the test. Each child
 * here shows what the suite's programs show, in the environment they get, and then looks
 * through its own mappings for a GL driver.
 */

namespace {

// The vendor libraries that the GL dispatchers load on first use, and Mesa's drivers; the
// dispatchers themselves (libGL, libGLX, libEGL) are linked by Qt and harmless.
QStringList glDriversMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps cannot be read")};
    static const QRegularExpression driver(
        QStringLiteral("/(lib(GLX|EGL)_[^/ ]+\\.so[^/ ]*|[^/ ]+_dri\\.so|libgallium[^/ ]*)$"));
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (driver.match(text).hasMatch() && !found.contains(text.section(' ', -1)))
            found << text.section(' ', -1);
    }
    return found;
}

int reportDrivers()
{
    const QStringList drivers = glDriversMapped();
    for (const QString &driver : drivers)
        std::fprintf(stdout, "gl driver: %s\n", qPrintable(driver));
    std::fflush(stdout);
    return drivers.isEmpty() ? 0 : 3;
}

bool showQuickScene(QQuickWidget &view, const QByteArray &qml)
{
    QQmlComponent component(view.engine());
    component.setData(qml, QUrl(QStringLiteral("file:///scene.qml")));
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return false;
    }
    view.setContent(QUrl(), &component, item);
    return velkaron::test::showExposed(view, QSize(320, 200));
}

} // namespace

// A widget and a Qt Quick scene on the platform the environment names.
VELKARON_TEST_CHILD(widgetsAndQuick)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("drawn in software"));
    if (!velkaron::test::showExposed(label, QSize(200, 80)))
        return 2;
    label.grab();
    QQuickWidget quick;
    if (!showQuickScene(quick, "import QtQuick 2.15\nRectangle { color: \"teal\" }"))
        return 2;
    quick.grabFramebuffer();
    return reportDrivers();
}

// A page in the browser engine, prepared as the web view's programs prepare it.
VELKARON_TEST_CHILD(browserEngine)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngine::initialize();
    QApplication app(argc, argv);
    QQuickWidget view;
    if (!showQuickScene(view,
            "import QtQuick 2.15\nimport QtWebEngine 1.10\n"
            "WebEngineView { url: \"data:text/html,<p>drawn</p>\" }"))
        return 2;
    QObject *page = view.rootObject();
    if (!QTest::qWaitFor([page] { return page->property("loadProgress").toInt() == 100; }, 120000))
        return 4;
    view.grabFramebuffer();
    return reportDrivers();
}

class TestNoGlDriver : public QObject
{
    Q_OBJECT

private slots:
    void windowsDrawWithoutAGlDriver_data();
    void windowsDrawWithoutAGlDriver();
};

void TestNoGlDriver::windowsDrawWithoutAGlDriver_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("platform");
    QTest::newRow("offscreen widgets and Qt Quick")
        << QStringLiteral("widgetsAndQuick") << QStringLiteral("offscreen");
    QTest::newRow("xcb widgets and Qt Quick")
        << QStringLiteral("widgetsAndQuick") << QStringLiteral("xcb");
    QTest::newRow("offscreen browser engine")
        << QStringLiteral("browserEngine") << QStringLiteral("offscreen");
}

// The environment every test program runs in, with the display of the suite's runs.
void TestNoGlDriver::windowsDrawWithoutAGlDriver()
{
    QFETCH(QString, scenario);
    QFETCH(QString, platform);
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "the display server is not running");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    const velkaron::test::ChildResult child
        = velkaron::test::runChild(scenario, {}, environment, 240000);
    QVERIFY2(child.finished, child.standardError.right(2000).constData());
    QVERIFY2(child.exitStatus == QProcess::NormalExit && child.exitCode == 0,
        (child.standardOutput + child.standardError.right(2000)).constData());
}

VELKARON_TEST_MAIN(TestNoGlDriver)
#include "tst_nogldriver.moc"
