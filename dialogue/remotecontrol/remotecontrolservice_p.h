#pragma once

// Private implementation of RemoteControlService; not part of the library's API.

#include "remotecontrolservice.h"
#include "velkarondialogmodule.h"
#include <qtappframe/plugininterface.h>
#include <qtappframe/robotstates.h>

#include <QMap>
#include <QPointer>

#include <optional>

class RemoteControlServicePrivate
{
public:
    // Answers of this source are the operator's.
    static constexpr int OperatorSource = 9;
    // A held answer goes out this long after moderation ended.
    static constexpr int ResendDelay = 100;

    virtual ~RemoteControlServicePrivate();

    // Given both, and neither is gone: the service touches them only then.
    bool attached() const;
    // The module's head motion and hand gestures to the plugin; never doubled.
    void link();
    void unlink();

    QPointer<PluginInterface> plugin;
    QPointer<VelkaronDialogModule> module;
    QMap<RemoteControlService::Type, bool> enabled {
        {RemoteControlService::RemoteSpeech, false}, {RemoteControlService::Teleop, false}};
    bool moderating = false;
    AnswerPtr held_answer;
    // Saved when teleoperation took the drive over; given back when the service ends.
    std::optional<DriveMode> saved_drive_mode;

    RemoteControlService *q_ptr = nullptr;

    Q_DECLARE_PUBLIC(RemoteControlService)
};
