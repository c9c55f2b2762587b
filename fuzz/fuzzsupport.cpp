#include "fuzzsupport.h"

#include <QGuiApplication>

namespace {

void discardMessage(QtMsgType, const QMessageLogContext &, const QString &)
{ }

} // namespace

void velkaron::fuzz::initialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing is drawn: no GL driver either, should DISPLAY be set.
    qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    qInstallMessageHandler(discardMessage);
    // Never destroyed: every input runs under it, and libFuzzer may end the process from any
    // thread.
    new QGuiApplication(*argc, *argv);
}

QString velkaron::fuzz::text(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
}
