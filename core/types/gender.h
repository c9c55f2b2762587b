#pragma once

#include <QMetaType>

// A person's gender as the face recognition reports it and the visitor database stores it.
enum class Gender : qint32 {
    Unknown = 0,
    Male = 1,
    Female = 2,
};

Q_DECLARE_METATYPE(Gender)
