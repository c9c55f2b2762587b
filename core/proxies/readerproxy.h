#pragma once

#include "ireader.h"

// A reader as a plugin sees it; see ScannerProxy for how a proxy answers.
class VELKARON_EXPORT ReaderProxy : public IReader
{
    Q_OBJECT

public:
    explicit ReaderProxy(QObject *parent = nullptr);

signals:
    bool connected() const override;
};
