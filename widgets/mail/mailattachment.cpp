/*
 * Holds an attachment's name and device in a private object that every constructor ends up
 * creating or receiving through the constructor taking that object, which points the object back
 * at its owner; copies get a clone of the source's object.
 */
#include "mailattachment.h"
#include "mailattachment_p.h"

MailAttachment::MailAttachment()
    : MailAttachment(*new MailAttachmentPrivate)
{ }

MailAttachment::MailAttachment(const QString &name, const QSharedPointer<QIODevice> &device)
    : MailAttachment()
{
    Q_D(MailAttachment);
    d->name = name;
    d->device = device;
}

MailAttachment::MailAttachment(MailAttachmentPrivate &dd)
    : d_ptr(&dd)
{
    d_ptr->q_ptr = this;
}

MailAttachment::MailAttachment(const MailAttachment &other)
    : MailAttachment(*other.d_func()->clone())
{ }

MailAttachment &MailAttachment::operator=(const MailAttachment &other)
{
    if (this != &other) {
        // The clone carries the source's back-pointer, so it is pointed at this object here; the
        // device stays shared with the source.
        d_ptr.reset(other.d_func()->clone());
        d_ptr->q_ptr = this;
    }
    return *this;
}

MailAttachment::~MailAttachment() = default;

QString MailAttachment::name() const
{
    return d_func()->name;
}

QSharedPointer<QIODevice> MailAttachment::device() const
{
    return d_func()->device;
}
