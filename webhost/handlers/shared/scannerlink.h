#pragma once

// Not part of the library's interface: what the document and passport scanner handlers share.

#include <qtvelkaron/device.h>
#include <qtvelkaron/iscanner.h>

#include <QSharedPointer>
#include <QString>
#include <QVariantMap>

class PluginInterface;

namespace kandril {

class MessageQueueBrocker;

/*
 * A scanner of the plugin as a scanner handler serves it: its signals become events on the
 * handler's topics, published in the thread of `context` (the handler, which must outlive
 * the link), and a request starts a scan.
 */
class ScannerLink
{
public:
    struct Topics
    {
        QString error;
        QString state;
        QString progress; // empty: progress is not relayed
        QString finish;
        QString response; // of the requests
    };

    ScannerLink(const PluginInterface *plugin, Device key, MessageQueueBrocker *brocker,
        QObject *context, const Topics &topics);
    ~ScannerLink();
    ScannerLink(const ScannerLink &) = delete;
    ScannerLink &operator=(const ScannerLink &) = delete;

    /*
     * Whether a scan was started for the request: none without a scanner; otherwise the
     * settings come first when asked for ("mode" 0..255, "brightness" -128..127,
     * "resolution" 0..65535, numbers or texts of numbers rounded, anything else 0; one out
     * of range sets nothing and starts no scan), then the connection check unless
     * "ignore_not_connected", then the scan with "timeout" (30 when absent).
     */
    bool startScan(const QVariantMap &attributes, bool withSettings) const;
    // Starts a scan and answers the request with {"success"}.
    void answer(const QVariantMap &attributes, bool withSettings) const;

private:
    void publish(const QString &topic, const QVariantMap &attributes) const;
    bool applySettings(const QVariantMap &attributes) const;

    QSharedPointer<IScanner> m_scanner;
    MessageQueueBrocker *m_brocker;
    QObject *m_context;
    QString m_response;
};

} // namespace kandril
