#pragma once

#include "plugininterface.h"

#include <QUuid>

class QLabel;

/*
 * A small robot application for the stand-in host: its screen shows the application's name
 * and the parameters it reads through the host (its greeting, topics and receipt paper, the
 * robot's recognition setting) and the receipt printer's state; when it starts it speaks its
 * greeting through its speech-synthesis proxy. Its result is the id of that speech job.
 */
class SamplePlugin : public PluginInterface
{
    Q_OBJECT

public:
    explicit SamplePlugin(QObject *parent = nullptr);

    void createWidget(QWidget *parent) override;
    void start() override;
    RetData stop() override;

    QString greeting() const;

private:
    QUuid m_speech;
};
