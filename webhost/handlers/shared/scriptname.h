#pragma once

#include <QString>

namespace kandril {

/*
 * Why a name the page gives is no behaviour script's name: a script is a name, not a path, so
 * one that is absolute or holds a ".." component, a backslash or a control character is
 * refused ("an absolute path", "a \"..\" component", ...). Empty when it may be started.
 */
QString scriptNameRefusal(const QString &name);

} // namespace kandril
