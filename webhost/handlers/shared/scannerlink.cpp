/*
 * Links one plugin scanner to the message broker. Its error, state, progress and finish signals
 * become messages on the handler's topics, and a request may apply settings, check the connection
 * and start a scan, answering with its success. The lambdas capture the link and run in the
 * context's thread, and the destructor cuts the scanner's connections to that context.
 */
#include "scannerlink.h"

#include "messagequeuebrocker.h"
#include "plugindevice.h"

#include <cmath>
#include <optional>

namespace kandril {

namespace {

// A number the page sent, read leniently: numbers as they are, texts parsed, anything else 0.
double lenientNumber(const QVariant &value)
{
    bool ok = false;
    double number = 0;
    if (value.userType() == QMetaType::QString)
        number = value.toString().toDouble(&ok);
    else if (value.userType() != QMetaType::Bool)
        number = value.toDouble(&ok);
    return ok ? number : 0;
}

// The setting rounded to a whole number in [minimum, maximum], or nothing.
std::optional<int> setting(const QVariant &value, int minimum, int maximum)
{
    const double number = lenientNumber(value);
    // Far outside before rounding, where a whole number may not hold it.
    if (!std::isfinite(number) || number < minimum - 1.0 || number > maximum + 1.0)
        return std::nullopt;
    // For brightness, 127.4 rounds to 127 and is taken, while 127.6 rounds to 128 and is refused.
    const qint64 whole = qRound64(number);
    if (whole < minimum || whole > maximum)
        return std::nullopt;
    return int(whole);
}

} // namespace

ScannerLink::ScannerLink(const PluginInterface *plugin, Device key, MessageQueueBrocker *brocker,
    QObject *context, const Topics &topics)
    : m_scanner(pluginDevice<IScanner>(plugin, key))
    , m_brocker(brocker)
    , m_context(context)
    , m_response(topics.response)
{
    if (!m_scanner)
        return;
    IScanner *scanner = m_scanner.data();
    QObject::connect(scanner, &IScanner::signalError, context,
        [this, topic = topics.error](const int &code, const QString &text) {
            // The error code is sent as a decimal text, not as a number.
            publish(topic,
                {{QStringLiteral("code"), QString::number(code)}, {QStringLiteral("text"), text}});
        });
    QObject::connect(scanner, &IScanner::signalState, context,
        [this, topic = topics.state](const ScannerState &state) {
            publish(topic, {{QStringLiteral("state"), int(state)}});
        });
    if (!topics.progress.isEmpty())
        QObject::connect(scanner, &IScanner::signalProgress, context,
            [this, topic = topics.progress](const double &progress) {
                // Progress is sent as text with at most six significant digits, so 0.1234567 goes
                // out as "0.123457".
                publish(topic, {{QStringLiteral("progress"), QString::number(progress, 'g', 6)}});
            });
    QObject::connect(scanner, &IScanner::signalFinish, context,
        [this, topic = topics.finish](const QMap<QString, QString> &result) {
            // The scanner's string map is copied entry by entry into a QVariantMap so it can
            // travel in the message attributes.
            QVariantMap data;
            for (auto entry = result.cbegin(); entry != result.cend(); ++entry)
                data.insert(entry.key(), entry.value());
            publish(topic, {{QStringLiteral("data"), data}});
        });
}

ScannerLink::~ScannerLink()
{
    // Removes every connection from the scanner to the context, not only the ones made here, so no
    // lambda holding this runs after the link is gone.
    if (m_scanner)
        QObject::disconnect(m_scanner.data(), nullptr, m_context, nullptr);
}

void ScannerLink::publish(const QString &topic, const QVariantMap &attributes) const
{
    m_brocker->publish(Message(topic, attributes));
}

bool ScannerLink::applySettings(const QVariantMap &attributes) const
{
    const QString modeKey = QStringLiteral("mode");
    const QString brightnessKey = QStringLiteral("brightness");
    const QString resolutionKey = QStringLiteral("resolution");
    // A key counts whatever its value. All are checked before any is set: a value out of
    // range is refused, not wrapped.
    const std::optional<int> mode = setting(attributes.value(modeKey), 0, 255);
    const std::optional<int> brightness = setting(attributes.value(brightnessKey), -128, 127);
    const std::optional<int> resolution = setting(attributes.value(resolutionKey), 0, 65535);
    // For example, {"mode": 300, "brightness": 10} returns false here, and the brightness is left
    // unchanged.
    if ((attributes.contains(modeKey) && !mode)
        || (attributes.contains(brightnessKey) && !brightness)
        || (attributes.contains(resolutionKey) && !resolution))
        return false;
    // Each value is already within its target type's range, so the narrowing cast keeps it.
    if (attributes.contains(modeKey))
        m_scanner->setMode(uint8_t(*mode));
    if (attributes.contains(brightnessKey))
        m_scanner->setBrightness(int8_t(*brightness));
    if (attributes.contains(resolutionKey))
        m_scanner->setResolution(uint16_t(*resolution));
    return true;
}

bool ScannerLink::startScan(const QVariantMap &attributes, bool withSettings) const
{
    if (!m_scanner)
        return false;
    if (withSettings && !applySettings(attributes))
        return false;
    const QString timeoutKey = QStringLiteral("timeout");
    // A timeout that is present goes through the lenient reading, so "abc" or true gives 0, not
    // 30.
    const double timeout
        = attributes.contains(timeoutKey) ? lenientNumber(attributes.value(timeoutKey)) : 30;
    // The connection is checked after the settings, so settings are applied even when the scan is
    // then refused for a disconnected scanner.
    if (!attributes.value(QStringLiteral("ignore_not_connected")).toBool()
        && !m_scanner->connected())
        return false;
    return m_scanner->startScan(timeout);
}

void ScannerLink::answer(const QVariantMap &attributes, bool withSettings) const
{
    publish(m_response, {{QStringLiteral("success"), startScan(attributes, withSettings)}});
}

} // namespace kandril
