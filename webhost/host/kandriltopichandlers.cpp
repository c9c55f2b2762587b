// The topic handlers of the default set, in the order the broker gets them.

#include "kandril_p.h"

// The handlers' headers, by area: each area is a folder of handlers/.
// Speech and data (speechdata): replicas, settings, the environment, visitors, statistics,
// the page log and files.
#include "abortrobotreplichandler.h"
#include "filesystemcontrolhandler.h"
#include "getenvironmenthandler.h"
#include "getreplichandler.h"
#include "getsettinghandler.h"
#include "logeventhandler.h"
#include "repliceventhandler.h"
#include "statisticeventhandler.h"
#include "userdatabasehandler.h"
#include <qtvelkaron/locations.h>
// Robot commands (robotcommands): faces and touch, interaction, driving, language, scripts,
// SIP calls and the operator's call.
#include "drivecontrolhandler.h"
#include "facerecognizecontrolhandler.h"
#include "generaltouchhandler.h"
#include "interactionhandler.h"
#include "languagehandler.h"
#include "operatorcallhandler.h"
#include "scriptcontrolhandler.h"
#include "sipcontrolhandler.h"
// Sound and media (soundmedia): the sound server's levels, playback and recording.
#include "playexternalhandler.h"
#include "recordaudiohandler.h"
#include "soundeventhandler.h"
// Devices (devices): payment, printing, the dispenser, the keyboard, scanners, the camera and
// e-mail.
#include "cameracontrolhandler.h"
#include "dispenserhandler.h"
#include "documentscannerhandler.h"
#include "keyboardcontrolhandler.h"
#include "mailsenderhandler.h"
#include "passportscannerhandler.h"
#include "paymentterminalhandler.h"
#include "printhandler.h"
#include "printstatehandler.h"

namespace kandril {

/*
 * One row per handler, in this order: the line that creates a handler follows the comment
 * naming its topic and what it is made with ("context" is the replica context, "broker" the
 * widget's broker), as in
 *     add(new GetReplicHandler(context.get(), brocker.get()));
 * Handlers that take devices from the plugin look them up as they are made.
 */
void KandrilPrivate::createTopicHandlers(
    PluginInterface *plugin, VelkaronDialogModule *dialogModule)
{
    // "dialog.say": ReplicEventHandler(context, plugin, dialogue module)
    add(new ReplicEventHandler(context.get(), plugin, dialogModule));
    // "dialog.replica.get": GetReplicHandler(context, broker)
    add(new GetReplicHandler(context.get(), brocker.get()));
    // "printer.state": PrintStateHandler(plugin, broker)
    add(new PrintStateHandler(plugin, brocker.get()));
    // "printer.print": PrintHandler(plugin, broker)
    add(new PrintHandler(plugin, brocker.get()));
    // "system.log": LogEventHandler()
    add(new LogEventHandler());
    // "system.statistic": StatisticEventHandler(statistics folder), then the period
    // "/home/velkaron/.velkaron/statistic/" on the robot; in the home of any other user.
    add(new StatisticEventHandler(
            Locations::path(Locations::AppHome) + QStringLiteral("/statistic/")))
        ->setPeriodicity(statisticPeriodicity);
    // "dialog.robot.replic.abort": AbortRobotReplicHandler(context, plugin, dialogue module)
    add(new AbortRobotReplicHandler(context.get(), plugin, dialogModule));
    // "system.interaction.control": InteractionHandler(plugin, broker)
    add(new InteractionHandler(plugin, brocker.get()));
    // "system.environment.get": GetEnvironmentHandler(broker)
    add(new GetEnvironmentHandler(brocker.get()));
    // "system.settings.get": GetSettingHandler(plugin, broker)
    add(new GetSettingHandler(plugin, brocker.get()));
    // "system.drive.control": DriveControlHandler(plugin)
    add(new DriveControlHandler(plugin));
    // "system.scripts.control": ScriptControlHandler(plugin, broker)
    add(new ScriptControlHandler(plugin, brocker.get()));
    // "system.sound.properties": SoundEventHandler(broker)
    add(new SoundEventHandler(brocker.get()));
    // "system.language.set": LanguageHandler(plugin)
    add(new LanguageHandler(plugin));
    // "system.play.external": PlayExternalHandler(broker)
    add(new PlayExternalHandler(brocker.get()));
    // "face.recognize.control": FaceRecognizeControlHandler(plugin, broker)
    add(new FaceRecognizeControlHandler(plugin, brocker.get()));
    // "system.general.touch": GeneralTouchHandler(plugin, broker)
    add(new GeneralTouchHandler(plugin, brocker.get()));
    // "database.user.request": UserDatabaseHandler(plugin, broker)
    add(new UserDatabaseHandler(plugin, brocker.get()));
    // "dispenser.dispense": DispenserHandler(plugin, broker)
    add(new DispenserHandler(plugin, brocker.get()));
    // "sip.control": SIPControlHandler(plugin)
    add(new SIPControlHandler(plugin));
    // "scanner.passport.request": PassportScannerHandler(plugin, broker)
    add(new PassportScannerHandler(plugin, brocker.get()));
    // "scanner.document.request": DocumentScannerHandler(plugin, broker)
    add(new DocumentScannerHandler(plugin, brocker.get()));
    // "payment.terminal.request": PaymentTerminalHandler(plugin, broker)
    add(new PaymentTerminalHandler(plugin, brocker.get()));
    // "record.audio.request": RecordAudioHandler(broker)
    add(new RecordAudioHandler(brocker.get()));
    // "mail.sender.request": MailSenderHandler(plugin, broker)
    add(new MailSenderHandler(plugin, brocker.get()));
    // "operator.call.request": OperatorCallHandler(plugin)
    add(new OperatorCallHandler(plugin));
    // "keyboard.control.request": KeyboardControlHandler(plugin, broker)
    add(new KeyboardControlHandler(plugin, brocker.get()));
    // "camera.control.request": CameraControlHandler(plugin, broker)
    add(new CameraControlHandler(plugin, brocker.get()));
    // "filesystem.control.request": FilesystemControlHandler(broker)
    add(new FilesystemControlHandler(brocker.get()));
}

} // namespace kandril
