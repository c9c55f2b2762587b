#pragma once

#include "standincalls.h"
#include "standininteractionservice.h"
#include "standinscriptrunner.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

class PluginInterface;
class StandinSignalRecorder;

/*
 * The robot's side of a running application's plugin, for tests and the stand-in host: it
 * records every request signal the plugin emits, with its arguments, in the order the
 * emissions began (requests()), and answers the requests that return a value as a host does:
 * - signalScriptStart: the script runner's property list (empty: not started); the runner
 *   also takes signalScriptCancel;
 * - signalGetGeneralFaceFrame: the camera frame set here, a null picture when none is.
 * Other requests get the default answer of a signal nothing answers.
 *
 * connectInteraction() connects the plugin's interaction proxy to the stand-in interaction
 * service, as a host connects it to its own; a host that has done so already skips it.
 *
 * One plugin at a time; attaching another leaves the first unconnected.
 */
class StandinPluginHost : public QObject
{
    Q_OBJECT

public:
    explicit StandinPluginHost(QObject *parent = nullptr);
    ~StandinPluginHost() override;

    void attach(PluginInterface *plugin);
    void connectInteraction();

    // A null picture: the host has none.
    void setCameraFrame(const QImage &frame);
    // A picture of that size with a pattern of colours, to stand in for a camera's.
    static QImage generatedFrame(const QSize &size);

    StandinCalls &requests() const { return m_requests; }
    StandinScriptRunner &scripts() const { return *m_scripts; }
    StandinInteractionService &interaction() const { return *m_interaction; }

private:
    void detach();

    QPointer<PluginInterface> m_plugin;
    StandinSignalRecorder *m_recorder = nullptr;
    QList<QMetaObject::Connection> m_answers;
    mutable StandinCalls m_requests;
    StandinScriptRunner *m_scripts;
    StandinInteractionService *m_interaction;
    QImage m_frame;
};
