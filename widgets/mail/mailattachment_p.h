#pragma once

// Private implementation of MailAttachment; not part of the library's API.

#include "mailattachment.h"

class MailAttachmentPrivate
{
public:
    virtual ~MailAttachmentPrivate() = default;
    // The clone shares the device.
    virtual MailAttachmentPrivate *clone() const { return new MailAttachmentPrivate(*this); }

    MailAttachment *q_ptr = nullptr;
    QString name;
    QSharedPointer<QIODevice> device;

    Q_DECLARE_PUBLIC(MailAttachment)
};
