/*
 * Builds broker messages and converts them to and from the page's JSON form. The id and type
 * travel as top-level "id" and "type" keys beside the attributes. An id from the page is accepted
 * only as a hyphenated UUID, braced or not; anything else becomes a null id.
 */
#include "message.h"

#include "pagejson.h"

namespace {

const QString idKey = QStringLiteral("id");
const QString typeKey = QStringLiteral("type");

bool isHexDigit(QChar character)
{
    const ushort code = character.unicode();
    return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'f')
        || (code >= 'A' && code <= 'F');
}

// 8-4-4-4-12 hexadecimal digits; QUuid alone would also take trailing text or one brace.
bool isHyphenatedUuid(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != QLatin1Char('-') : !isHexDigit(text[i]))
            return false;
    }
    return true;
}

QUuid parseId(const QString &text)
{
    QStringView digits(text);
    // Only a full brace pair of 38 characters is stripped. A 37-character text with one brace is
    // left as it is and fails the 36-character check.
    if (digits.size() == 38 && digits.front() == QLatin1Char('{')
        && digits.back() == QLatin1Char('}'))
        digits = digits.mid(1, 36);
    if (!isHyphenatedUuid(digits))
        return QUuid();
    return QUuid(digits.toString());
}

} // namespace

namespace kandril {

Message::Message(const QString &type)
    : m_id(QUuid::createUuid())
    , m_type(type)
{ }

Message::Message(const QString &type, const QVariantMap &attributes)
    : m_id(QUuid::createUuid())
    , m_type(type)
    , m_attributes(attributes)
{ }

Message::Message(QString id, const QString &type, const QVariantMap &attributes)
    : m_id(parseId(id))
    , m_type(type)
    , m_attributes(attributes)
{ }

QJsonObject Message::toJson() const
{
    // A message made by withJson() returns its stored object, so later conversions skip the
    // variant-to-JSON work.
    if (m_json)
        return *m_json;
    QJsonObject json = pagejson::fromVariantMap(m_attributes);
    // The id and type are inserted after the attributes, so an "id" or "type" attribute is
    // overwritten in the page form.
    json.insert(idKey, m_id.toString());
    json.insert(typeKey, m_type);
    return json;
}

Message Message::withJson() const
{
    Message message = *this;
    message.m_json = std::make_shared<const QJsonObject>(toJson());
    return message;
}

Message Message::fromJson(QJsonObject &json)
{
    QVariantMap attributes = pagejson::toVariantMap(json);
    QString id;
    if (attributes.contains(idKey))
        id = attributes.value(idKey).toString();
    else
        attributes.insert(idKey, QVariant());
    // take() removes the type so it is not kept among the attributes. A missing type gives an
    // empty string, which sendMessage drops.
    const QString type = attributes.take(typeKey).toString();
    return Message(id, type, attributes);
}

} // namespace kandril
