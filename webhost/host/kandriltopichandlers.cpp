// The topic handlers of the default set, in the order the broker gets them.

#include "kandril_p.h"

// The handlers' headers, by area.
// Speech, replicas, settings, visitors, statistics, the page log and files.
// Faces and touch, interaction, robot commands, sound, playback and recording.
#include "drivecontrolhandler.h"
#include "facerecognizecontrolhandler.h"
#include "generaltouchhandler.h"
#include "interactionhandler.h"
#include "languagehandler.h"
#include "operatorcallhandler.h"
#include "playexternalhandler.h"
#include "recordaudiohandler.h"
#include "scriptcontrolhandler.h"
#include "sipcontrolhandler.h"
#include "soundeventhandler.h"
// Devices: payment, printing, the dispenser, the keyboard, scanners, the camera and e-mail.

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
    // "dialog.replica.get": GetReplicHandler(context, broker)
    // "printer.state": PrintStateHandler(plugin, broker)
    // "printer.print": PrintHandler(plugin, broker)
    // "system.log": LogEventHandler()
    // "system.statistic": StatisticEventHandler(statistics folder), then the period
    // "dialog.robot.replic.abort": AbortRobotReplicHandler(context, plugin)
    // "system.interaction.control": InteractionHandler(plugin, broker)
    add(new InteractionHandler(plugin, brocker.get()));
    // "system.environment.get": GetEnvironmentHandler(broker)
    // "system.settings.get": GetSettingHandler(plugin, broker)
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
    // "dispenser.dispense": DispenserHandler(plugin, broker)
    // "sip.control": SIPControlHandler(plugin)
    add(new SIPControlHandler(plugin));
    // "scanner.passport.request": PassportScannerHandler(plugin, broker)
    // "scanner.document.request": DocumentScannerHandler(plugin, broker)
    // "payment.terminal.request": PaymentTerminalHandler(plugin, broker)
    // "record.audio.request": RecordAudioHandler(broker)
    add(new RecordAudioHandler(brocker.get()));
    // "mail.sender.request": MailSenderHandler(plugin, broker)
    // "operator.call.request": OperatorCallHandler(plugin)
    add(new OperatorCallHandler(plugin));
    // "keyboard.control.request": KeyboardControlHandler(plugin, broker)
    // "camera.control.request": CameraControlHandler(plugin, broker)
    // "filesystem.control.request": FilesystemControlHandler(broker)
}

} // namespace kandril
