/*
 * Runs pactl synchronously, treating a crash, a non-zero exit or more than 20 s as failure;
 * standard output is kept, trimmed, only on success.
 */
#include "pactl.h"

#include <QProcess>

namespace velkaron::test {

bool pactl(const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput().trimmed();
    return true;
}

} // namespace velkaron::test
