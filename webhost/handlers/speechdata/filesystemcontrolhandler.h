#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

namespace kandril {

class MessageQueueBrocker;

/*
 * "filesystem.control.request": two file operations for the page, served in this order when
 * their keys are present (the values are not read):
 * - "load_file": the picture "filename" (default "file") below the robot's home folder,
 *   answered on "filesystem.control.response" with "file", its PNG data URL; without "file"
 *   when "mime_type" (default "image/png") is another one, the file is missing or refused, or
 *   the picture declares more than maximumPicturePixels (pagevalues.h), which is never
 *   decoded.
 * - "save_file": writes "data" to "filename" (default "file" in the home folder): a PNG sent
 *   as base64, with or without its data-URL prefix, for "image/png"; the text as UTF-8 for
 *   "text/html". Nothing is replied.
 *
 * File names are confined to the home folder, and each file is opened or written where it
 * was checked (homefiles.h); a refused name is logged as a warning and nothing is read or
 * written. A file is replaced whole or not at all.
 *
 * The broker is not owned and must outlive the handler.
 */
class KANDRIL_EXPORT FilesystemControlHandler : public MessageHandler
{
public:
    explicit FilesystemControlHandler(MessageQueueBrocker *brocker);
    ~FilesystemControlHandler() override;

    QString topic() const;
    void handle(Message message) override;

private:
    void load(const QVariantMap &attributes);
    void save(const QVariantMap &attributes);

    MessageQueueBrocker *m_brocker;
};

} // namespace kandril
