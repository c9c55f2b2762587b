#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <memory>

namespace kandril {

class MessageQueueBrocker;
class FilesystemControlHandlerPrivate;

/*
 * "filesystem.control.request": two file operations for the page, served in this order when
 * their keys are present (the values are not read):
 * - "load_file": the picture "filename" (default "file") below the robot's home folder,
 *   answered on "filesystem.control.response" with "file", its PNG data URL; without "file"
 *   when "mime_type" (default "image/png") is another one, the file is missing or refused, the
 *   picture is refused by its structure (pagepicture.h), which is then never decoded, or its
 *   PNG would take more than maximumLoadedPngBytes. Content that is no picture of the formats
 *   admitted there gives the prefix alone.
 * - "save_file": writes "data" to "filename" (default "file" in the home folder): a PNG sent
 *   as base64, with or without its data-URL prefix, for "image/png"; the text as UTF-8 for
 *   "text/html". Nothing is replied.
 *
 * A load is answered later: its file is opened when its turn comes, then read, decoded and
 * written as a PNG (8 bits a sample, compressed) in another thread, one load after the other,
 * so that the replies come in the order of the requests. Only a load whose request also saves
 * opens its file at once, so that the save does not change what it reads. At most
 * maximumWaitingLoads loads wait for their reply; one beyond them is answered at once,
 * without "file" and ahead of those waiting, with a warning. Deleting the handler waits for
 * nothing: the loads not begun are dropped with their files, the one being converted at its
 * next step (handlerjobs.h), and no reply comes afterwards.
 *
 * File names are confined to the home folder, and each file is opened or written where it
 * was checked (homefiles.h); a refused name or picture is logged as a warning and nothing is
 * read or written. A file is replaced whole or not at all.
 *
 * The broker is not owned and must outlive the handler.
 */
class KANDRIL_EXPORT FilesystemControlHandler : public MessageHandler
{
public:
    /*
     * The most loads waiting for their reply, the one being converted included: enough for a
     * page that asks for a screen of pictures at once. Each may take up to about two seconds,
     * so one beyond them would wait long anyway, and a flood holds neither files nor memory.
     */
    static constexpr int maximumWaitingLoads = 8;

    explicit FilesystemControlHandler(MessageQueueBrocker *brocker);
    ~FilesystemControlHandler() override;

    QString topic() const;
    void handle(Message message) override;

protected:
    FilesystemControlHandler(FilesystemControlHandlerPrivate &dd, MessageQueueBrocker *brocker);

    std::unique_ptr<FilesystemControlHandlerPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(FilesystemControlHandler)
};

} // namespace kandril
