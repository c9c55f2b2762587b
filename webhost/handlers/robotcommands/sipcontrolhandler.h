#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QObject>
#include <QString>

#include <memory>

class PluginInterface;

namespace kandril {

class SIPControlHandlerPrivate;

/*
 * "sip.control": the page's telephony commands become the plugin's SIP requests, each
 * command key (its value unread) a command of its own, in this order: "call_start",
 * "call_with_file_start", "call_with_text_start", "play_file", "play_text", "call_stop". The
 * parameters "phone_number", "file_path" and "text" are read as text, empty when missing.
 * Nothing is replied.
 *
 * Numbers and file paths end up on lines of the console SIP client: a command whose
 * "phone_number" or "file_path" holds a control character is refused with a warning, the
 * message's other commands still run. Texts are spoken, never written to the console.
 *
 * A "file_path" is a readable regular file of the robot's home, without hidden or ".."
 * components and not leading out of the home by a link (homeFileToRead); a relative one lies
 * in the music folder's "sip" folder, as the console client takes it, and "~" means nothing
 * special. The plugin gets the file's absolute path; a command naming another file is refused
 * as for a control character.
 *
 * The plugin is not owned; once it is destroyed, messages are only logged.
 */
class KANDRIL_EXPORT SIPControlHandler : public MessageHandler, public QObject
{
public:
    explicit SIPControlHandler(PluginInterface *plugin);
    ~SIPControlHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    explicit SIPControlHandler(SIPControlHandlerPrivate &dd);

    std::unique_ptr<SIPControlHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(SIPControlHandler)
};

} // namespace kandril
