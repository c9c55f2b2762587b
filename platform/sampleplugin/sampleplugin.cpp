/*
 * Builds the sample application's screen from what the host hands it, and ties its speech job to
 * its result. createWidget() puts the application's name in the system locale, then the greeting,
 * topics, receipt paper, recognition setting and printer state, one label each in a vertical
 * column. Every parameter is read with a default, so a host that lacks it still yields a line.
 * start() speaks the greeting and keeps the job id, and stop() returns that id as the result's
 * data.
 */
#include "sampleplugin.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

SamplePlugin::SamplePlugin(QObject *parent)
    : PluginInterface(parent)
{ }

QString SamplePlugin::greeting() const
{
    // A host without this parameter gives the translated default, so the screen and the speech
    // always have some greeting.
    return appParameter(QStringLiteral("/general/greeting"), tr("Hello!")).toString();
}

void SamplePlugin::createWidget(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    const QSharedPointer<IApplicationInfo> info = appInfo();
    // Null application info, as from a host that gives none, falls back to the translated "Sample"
    // title.
    auto *title = new QLabel(info ? info->name(QLocale::system().name()) : tr("Sample"), page);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);

    const QStringList topics
        = appParameter(QStringLiteral("/general/topics"), QStringList()).toStringList();
    // A null printer and one that reports itself disconnected both lead to "No receipt printer".
    const QSharedPointer<IPrinter> receipts = printer(Device::ReceiptPrinter);
    const QStringList lines {
        greeting(),
        tr("Topics: %1").arg(topics.join(QStringLiteral(" | "))),
        tr("Receipt paper: %1")
            .arg(appParameter(QStringLiteral("/receipt/paper"), QStringLiteral("A6")).toString()),
        tr("Final recognition results kept: %1")
            .arg(sysParameter(QStringLiteral("/dialog/asrMaxFinalCount"), 1).toInt()),
        receipts && receipts->connected() ? tr("Receipt printer ready") : tr("No receipt printer"),
    };
    for (const QString &line : lines)
        layout->addWidget(new QLabel(line, page));
    setCentralWidget(page);
}

void SamplePlugin::start()
{
    PluginInterface::start();
    if (const QSharedPointer<ITTSService> speech = TTSService())
        m_speech = speech->start(greeting());
}

RetData SamplePlugin::stop()
{
    RetData result = PluginInterface::stop();
    // Whatever data the base's stop() put into the result is replaced by the speech job id.
    result.data = m_speech;
    return result;
}
