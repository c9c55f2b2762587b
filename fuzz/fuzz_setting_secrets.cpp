// A setting text from arbitrary bytes through the filter of "system.settings.get": alone, and
// as a string of a JSON text. Invariants: the filter names a place exactly when it changes
// the value; a text it reads as plain text (it names the value itself) only loses characters,
// never gains or changes one; a text it reads as JSON (it names places below the value) was
// JSON and stays JSON, as Qt reads it.

#include "fuzzsupport.h"

#include "settingsecrets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool isJsonText(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    return error.error == QJsonParseError::NoError && (document.isObject() || document.isArray());
}

// Whether kept is text with characters left out.
bool isThinnedFrom(const QString &kept, const QString &text)
{
    int at = 0;
    for (const QChar c : kept) {
        while (at < text.size() && text.at(at) != c)
            ++at;
        if (at == text.size())
            return false;
        ++at;
    }
    return kept.size() < text.size();
}

const QString path = QStringLiteral("/g/n");

// The text the filter sends, and the places it named.
QString filtered(const QString &text, kandril::WithheldSecrets *withheld)
{
    const QVariant value = kandril::withoutSecrets(text, path, withheld);
    if (value.userType() == qMetaTypeId<QJsonValue>())
        return value.value<QJsonValue>().toString();
    check(value.userType() == QMetaType::QString);
    return value.toString();
}

void checkText(const QString &text)
{
    kandril::WithheldSecrets withheld;
    const QString sent = filtered(text, &withheld);
    check(withheld.isEmpty() == (sent == text));
    if (sent == text)
        return;
    if (withheld.texts == QStringList {path} && withheld.entries.isEmpty()) {
        check(isThinnedFrom(sent, text));
    } else {
        check(isJsonText(text));
        check(isJsonText(sent));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    velkaron::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = velkaron::fuzz::text(data, size);
    checkText(text);

    const QString inJson = QString::fromUtf8(QJsonDocument(
        QJsonObject {{QStringLiteral("note"), text},
            {QStringLiteral("n"), 1}}).toJson(QJsonDocument::Compact));
    checkText(inJson);
    return 0;
}
