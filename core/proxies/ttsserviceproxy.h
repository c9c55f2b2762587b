#pragma once

#include "ittsservice.h"

/*
 * Speech synthesis as a plugin sees it; see ScannerProxy for how a proxy answers. start()
 * keeps the interface's default arguments, so its shorter forms emit the full signal with
 * the defaults filled in.
 */
class VELKARON_EXPORT TTSServiceProxy : public ITTSService
{
    Q_OBJECT

public:
    explicit TTSServiceProxy(QObject *parent = nullptr);

signals:
    QString voice() const override;
    void setVoice(const QString &voice) override;
    int rate() const override;
    void setRate(const int &rate) override;
    int pitch() const override;
    void setPitch(const int &pitch) override;
    void setDefaults() override;
    QUuid start(const QString &text, const bool &terminate = true, const bool &publish = true,
        const ID &id = ID(0, QUuid()), const Replica::Type &type = Replica::DefaultType,
        const bool &ignore_saving = false) override;
    void cancel() override;
    void continue_speech() override;
    void test() override;
};
