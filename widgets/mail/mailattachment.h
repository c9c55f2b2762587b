#pragma once

#include "velkaronwidgets_export.h"

#include <QIODevice>
#include <QSharedPointer>
#include <QString>

#include <memory>

class MailAttachmentPrivate;

/*
 * A file attached to a mail by MailSender::sendAttachments: its name in the mail and the
 * device its content is read from, whole, during the send. Copies share the device, which
 * only the sending thread reads while a send runs; a caller that checked a file where it
 * opened it hands over that open file, so what is sent is what was checked.
 */
class VELKARONWIDGETS_EXPORT MailAttachment
{
public:
    MailAttachment();
    // The device should be open for reading; one that is not fails the send before it
    // connects.
    MailAttachment(const QString &name, const QSharedPointer<QIODevice> &device);
    MailAttachment(const MailAttachment &other);
    MailAttachment &operator=(const MailAttachment &other);
    ~MailAttachment();

    QString name() const;
    QSharedPointer<QIODevice> device() const;

protected:
    explicit MailAttachment(MailAttachmentPrivate &dd);

    std::unique_ptr<MailAttachmentPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(MailAttachment)
};
