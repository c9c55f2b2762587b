// UserData::load on arbitrary JSON: the input as a whole document, and, when it is no object,
// as the text of every key the visitor form reads.

#include "fuzzsupport.h"
#include "userdata.h"

#include <QDebug>
#include <QJsonDocument>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    velkaron::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    QJsonObject json = document.object();
    if (!document.isObject()) {
        const QString text = velkaron::fuzz::text(data, size);
        for (const char *key :
            {"id", "age", "gender", "name", "meet_date", "last_visit", "untouch"})
            json.insert(QLatin1String(key), text);
    }

    UserData user;
    user.load(json);
    if (user.info().type() != FaceInfo::GeneralBase || user.speaking())
        __builtin_trap();

    // What load reads back from toJson is what it read the first time. The JSON form writes
    // the id as a double: an id read exactly from a longer literal comes back rounded.
    UserData again;
    again.load(user.toJson());
    constexpr qint64 exactInJson = qint64(1) << 53;
    const bool idKept = user.info().id() > exactInJson || user.info().id() < -exactInJson
        || again.info().id() == user.info().id();
    if (!idKept || again.name() != user.name() || again.untouch() != user.untouch())
        __builtin_trap();
    QString debugText;
    QDebug(&debugText) << user;
    return 0;
}
