/*
 * Checks a page-given script name against four rules in order and returns the reason for the first
 * one it breaks, so "/a/.." gets "an absolute path".
 */
#include "scriptname.h"

#include <qtvelkaron/velkaronhelpers.h>

QString kandril::scriptNameRefusal(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("an absolute path");
    if (name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("a \"..\" component");
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("a backslash");
    if (velkaron::hasControlCharacter(name))
        return QStringLiteral("a control character");
    return QString();
}
