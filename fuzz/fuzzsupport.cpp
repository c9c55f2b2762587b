#include "fuzzsupport.h"

#include <QGuiApplication>

namespace {

void discardMessage(QtMsgType, const QMessageLogContext &, const QString &)
{ }

} // namespace

void velkaron::fuzz::initialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(discardMessage);
    // Never destroyed: every input runs under it, and libFuzzer may end the process from any
    // thread.
    new QGuiApplication(*argc, *argv);
}

QString velkaron::fuzz::text(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
}
