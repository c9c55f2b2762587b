#pragma once

// A folder with a "uname" that names another host ("another-host"): put first on the PATH,
// it shows whether code asks a process for the host name.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace velkaron::test {

class OtherUname
{
public:
    // False when the program could not be written.
    bool create()
    {
        QFile uname(m_folder.filePath(QStringLiteral("uname")));
        return m_folder.isValid() && uname.open(QIODevice::WriteOnly)
            && uname.write("#!/bin/sh\necho another-host\n") > 0
            && uname.setPermissions(uname.permissions() | QFile::ExeOwner);
    }
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

} // namespace velkaron::test
