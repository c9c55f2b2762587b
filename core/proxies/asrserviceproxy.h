#pragma once

#include "iasrservice.h"

// Speech recognition as a plugin sees it; see ScannerProxy for how a proxy answers.
class VELKARON_EXPORT ASRServiceProxy : public IASRService
{
    Q_OBJECT

public:
    explicit ASRServiceProxy(QObject *parent = nullptr);

signals:
    void process(const bool &state) override;
};
