#pragma once

#include "kandril_export.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <memory>

namespace kandril {

/*
 * One message of the page protocol: a topic (the type), named attributes and an identity.
 * Built complete and then only read; copies share their data implicitly.
 *
 * Every message the system makes gets a fresh random id, so a reply never repeats the id of
 * the request it answers: pages match replies by topic.
 */
class KANDRIL_EXPORT Message
{
public:
    explicit Message(const QString &type);
    Message(const QString &type, const QVariantMap &attributes);
    // The id is taken from its text: 36 hexadecimal digits and hyphens in the 8-4-4-4-12
    // form, either case, with or without both braces. Any other text gives the null id.
    Message(QString id, const QString &type, const QVariantMap &attributes);

    const QUuid &id() const { return m_id; }
    const QString &type() const { return m_type; }
    const QVariantMap &attributes() const { return m_attributes; }

    // The form sent to the page: the attributes, then "id" (braced) and "type" written over
    // attributes of those names. Made at each call, but for a message withJson() gave.
    QJsonObject toJson() const;
    // The message with its page form made now, once, for toJson() and its copies to return:
    // a reply of a large attribute (a picture's data URL) is made so in the thread that made
    // the attribute, and the GUI thread that sends it to the page does not convert it again.
    Message withJson() const;
    // The message a page's object stands for. "type" becomes the topic and leaves the
    // attributes; "id" stays among them as the page sent it (an invalid value when it sent
    // none) beside the parsed id. The object is not changed.
    static Message fromJson(QJsonObject &json);

private:
    QUuid m_id;
    QString m_type;
    QVariantMap m_attributes;
    // The page form made ahead; null when toJson() makes it.
    std::shared_ptr<const QJsonObject> m_json;
};

} // namespace kandril
