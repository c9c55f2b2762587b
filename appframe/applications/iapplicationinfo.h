#pragma once

#include "appframe_export.h"

#include <QIcon>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// The description of an installed application, read from its description JSON and folder.
class APPFRAME_EXPORT IApplicationInfo : public QObject
{
    Q_OBJECT

public:
    // Bits of requirements(); 8 is not used.
    enum Requirement {
        PhotoPrinter = 1,
        ReceiptPrinter = 2,
        Email = 4,
        IgnoreInteractions = 16,
    };

    explicit IApplicationInfo(QObject *parent = nullptr);

    virtual QString author() const = 0;
    virtual QString email() const = 0;
    virtual QString version() const = 0;
    // The key by which applications are found and started.
    virtual QString systemName() const = 0;
    // The display name in the given language ("en_US"), with fallbacks; never fails.
    virtual QString name(const QString &language) const = 0;
    virtual QIcon icon() const = 0;
    // 0: not shown in the application menu; other values are the host's.
    virtual int type() const = 0;
    // A set of Requirement bits; read by the host only.
    virtual int requirements() const = 0;
};

typedef QSharedPointer<IApplicationInfo> IApplicationInfoPtr;
