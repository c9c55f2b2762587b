#include "standinpluginhost.h"

#include "plugininterface.h"
#include "proxywiring.h"
#include "standinsignalrecorder.h"

StandinPluginHost::StandinPluginHost(QObject *parent)
    : QObject(parent)
    , m_scripts(new StandinScriptRunner(this))
    , m_interaction(new StandinInteractionService(this))
{ }

StandinPluginHost::~StandinPluginHost() = default;

void StandinPluginHost::attach(PluginInterface *plugin)
{
    // Removes the previous plugin's answers and recorder before the new pointer is stored, so only
    // one plugin is ever wired; a null plugin leaves none.
    detach();
    m_plugin = plugin;
    if (!plugin)
        return;
    // First, so that each request is recorded before it is answered.
    m_recorder = new StandinSignalRecorder(plugin, &m_requests, this);
    m_answers << connect(plugin, &PluginInterface::signalScriptStart, m_scripts,
        &StandinScriptRunner::start, Qt::DirectConnection);
    m_answers << connect(plugin, &PluginInterface::signalScriptCancel, m_scripts,
        &StandinScriptRunner::cancel, Qt::DirectConnection);
    m_answers << connect(
        plugin, &PluginInterface::signalGetGeneralFaceFrame, this, [this] { return m_frame; },
        Qt::DirectConnection);
}

void StandinPluginHost::detach()
{
    for (const QMetaObject::Connection &answer : qAsConst(m_answers))
        disconnect(answer);
    m_answers.clear();
    delete m_recorder;
    m_recorder = nullptr;
}

void StandinPluginHost::connectInteraction()
{
    // With no plugin, or with a service of another type, the cast gives null and nothing is wired.
    auto *proxy = m_plugin
        ? qobject_cast<InteractionServiceProxy *>(m_plugin->interactionService().data())
        : nullptr;
    if (proxy)
        standins::wireProxy(proxy, m_interaction);
}

void StandinPluginHost::setCameraFrame(const QImage &frame)
{
    m_frame = frame;
}

QImage StandinPluginHost::generatedFrame(const QSize &size)
{
    QImage frame(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            frame.setPixel(x, y,
                qRgb((x * 37) % 256, (y * 255) / qMax(1, size.height() - 1),
                    (x * 11 + y * 5) % 256));
    }
    return frame;
}
