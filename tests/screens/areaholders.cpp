/*
 * Finds the processes outside this test's own process tree that have a /dev/shm area open or
 * mapped. foreignAreaHolders reads the area's device and inode and builds a child-to-parent table
 * from /proc. It skips every process whose chain of parents reaches this one. For each remaining
 * process it checks the open descriptors, then the memory maps, for that inode. claimArea removes
 * the area only when no such holder exists.
 */
#include "areaholders.h"
#include "writerprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <sys/stat.h>

namespace velkaron::test {

namespace {

struct Inode
{
    dev_t device = 0;
    ino_t number = 0;
};

// stat follows links, so on a /proc/<pid>/fd entry it gives the inode of the file that descriptor
// is open on.
bool inodeOf(const QString &path, Inode *inode)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    *inode = {status.st_dev, status.st_ino};
    return true;
}

// Every process's parent, as far as /proc shows them.
QHash<qint64, qint64> parents()
{
    QHash<qint64, qint64> table;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...", where the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        // Splitting after the last ')' avoids blanks or parentheses in the name; +2 skips ") ".
        // For example, "42 (a) b) S 7 ..." becomes "S 7 ...", and field 1, "7", is the parent.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            table.insert(id, fields.at(1).toLongLong());
    }
    return table;
}

bool startedHere(qint64 pid, const QHash<qint64, qint64> &parents)
{
    const qint64 self = QCoreApplication::applicationPid();
    // A pid missing from the table maps to 0, which ends the walk; the depth limit stops a loop in
    // the table.
    for (int depth = 0; pid > 1 && depth < 64; ++depth) {
        if (pid == self)
            return true;
        pid = parents.value(pid);
    }
    return false;
}

bool holds(qint64 pid, const QString &path, const Inode &area)
{
    const QString folder = QStringLiteral("/proc/%1/").arg(pid);
    // The links of /proc/<pid>/fd lead to what each descriptor is open on.
    const QStringList descriptors
        = QDir(folder + QStringLiteral("fd"))
              .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &descriptor : descriptors) {
        Inode inode;
        if (inodeOf(folder + QStringLiteral("fd/") + descriptor, &inode)
            && inode.device == area.device && inode.number == area.number)
            return true;
    }
    // A mapping outlives its descriptor: "address perms offset device inode path".
    QFile maps(folder + QStringLiteral("maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = QByteArray::number(quint64(area.number));
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Matching on both the inode and the path keeps an equal inode number on another device
        // from counting.
        if (fields.size() >= 6 && fields.at(4) == inode && QFile::decodeName(fields.at(5)) == path)
            return true;
    }
    return false;
}

QString commandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray arguments = file.readAll();
    // Arguments are separated by NULs, so the trailing NUL becomes a blank that trimmed() drops.
    arguments.replace('\0', ' ');
    return QString::fromLocal8Bit(arguments.trimmed());
}

} // namespace

QString foreignAreaHolders(const QString &name)
{
    // The name carries its own leading "/", so "/x" gives "/dev/shm/x".
    const QString path = QStringLiteral("/dev/shm") + name;
    Inode area;
    if (!inodeOf(path, &area))
        return QString();
    const QHash<qint64, qint64> table = parents();
    QStringList holders;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (!startedHere(it.key(), table) && holds(it.key(), path, area))
            holders.append(QStringLiteral("%1 (%2)").arg(it.key()).arg(commandLine(it.key())));
    }
    if (holders.isEmpty())
        return QString();
    return QStringLiteral("the camera area %1 is held by process %2, which this test did not "
                          "start: another camera test or a camera process is running on this "
                          "machine")
        .arg(name, holders.join(QStringLiteral(", process ")));
}

QString claimArea(const QString &name)
{
    const QString holders = foreignAreaHolders(name);
    if (holders.isEmpty())
        removeArea(name);
    return holders;
}

} // namespace velkaron::test
